#include "platform/held_folder.h"

namespace vizizovive::platform {

// Windows opens files by path alone: nothing is held, and every file is reached by its path.
void HeldFolder::Renew(const std::string &) {}

void HeldFolder::Release() {}

}  // namespace vizizovive::platform
