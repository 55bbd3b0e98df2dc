#pragma once

// In-process runs of the listing commands against a FakeTransport.

#include <string>
#include <vector>

#include "command_harness.h"

namespace show_test {

using namespace command_test;

// A page of the given items as the service's JSON text.
inline std::string page(const std::vector<Json>& items) { return Json(items).dump(); }

}  // namespace show_test
