#include "Settings.h"

namespace wayfind::shell {

StoredSettings ReadSettings(const StoredSettings& initial) { return initial; }

bool WriteSettings(const StoredSettings&) { return true; }

std::int32_t CutOffToStored(double) { return 0; }

}  // namespace wayfind::shell
