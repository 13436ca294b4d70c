#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "DesignSystem/DrawingPath.h"
#include "DesignSystem/SVGArc.h"
#include "DesignSystem/SVGParser.h"

// Path data reaches the parser only from our own tables today, but it must end and stay in bounds
// on anything: every byte string is fed to the parser, and the first bytes also drive one arc.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qv::SVGParser parser(text);
    const auto ops = parser.parse();
    if (parser.position() != text.size()) std::abort();

    qv::DrawingPath path;
    for (const auto& op : ops) {
        switch (op.kind) {
            case qv::SVGOp::Kind::Move:
                path.moveTo(op.to);
                break;
            case qv::SVGOp::Kind::Line:
                path.lineTo(op.to);
                break;
            case qv::SVGOp::Kind::Cubic:
                path.curveTo(op.c1, op.c2, op.to);
                break;
            case qv::SVGOp::Kind::Quad:
                path.quadTo(op.c1, op.to);
                break;
            case qv::SVGOp::Kind::Close:
                path.close();
                break;
        }
    }

    if (size >= 7 * sizeof(double) + 1) {
        double v[7];
        std::memcpy(v, data, sizeof v);
        const std::uint8_t flags = data[sizeof v];
        const auto segs =
            qv::arcs({v[0], v[1]}, {v[2], v[3]}, v[4], v[5], v[6], flags & 1, flags & 2);
        if (segs.size() > 4) std::abort();
    }
    return 0;
}
