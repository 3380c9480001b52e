// The host's services are declared with the module's view of its host.
#pragma once

#include "hostapi/host_services.h"
