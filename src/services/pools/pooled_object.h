#pragma once
// The callback set lives with the pooled view base, below the services.
#include "core/views/pooled_object.h"
