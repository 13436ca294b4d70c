#pragma once

// The picker entry is a plain value the account views show; it lives with the models.
#include "Models/AccountOption.h"
