/*
 * Runs the shared chunking check on the Gemini stream reader.
 */
#include "Providers/GeminiStreamReader.h"

#include "FuzzStreamReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qv::fuzz::checkReader<qv::GeminiStreamReader>(data, size);
}
