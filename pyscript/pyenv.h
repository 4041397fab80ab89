// The pyenv step: makes the runtime library of the active pyenv version
// loadable before the Python environment is discovered.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Zrb::PyScript {

// The value of PYENV_ROOT with every variable reference in it resolved;
// nothing when the variable is unset or cannot be resolved.
std::optional<std::string> pyenvRoot();

// root/versions/<first line of root/version>; raises the step's errors.
std::filesystem::path activePyenvVersionFolder(const std::filesystem::path& root);

// Does nothing without PYENV_ROOT; otherwise makes the active version's
// folder the first place the Python runtime library is looked for.
void activatePyenv();

}  // namespace Zrb::PyScript
