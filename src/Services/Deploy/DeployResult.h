#pragma once

// The outcome is a plain value the deployment sheet shows; it lives with the models.
#include "Models/DeployResult.h"
