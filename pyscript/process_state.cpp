// The process-wide state: the discovered environment, the Python runtime
// library and the extension table. Defined together, in this order, so they
// are torn down in the reverse one: the extension module is unloaded before
// the runtime it uses, and the environment's strings go last.
#include <optional>
#include <string>

#include "extension_table.h"
#include "once_cache.h"
#include "platform/module_folder.h"
#include "python_environment.h"
#include "zrbBase/exception.h"

namespace Zrb::PyScript {

namespace {

constinit OnceCache<PythonEnvironment> environmentCache;
constinit OnceCache<SharedLibrary> runtimeCache;
constinit OnceCache<ExtensionTable> tableCache;

ExtensionTable buildExtensionTable() {
    const std::optional<std::filesystem::path> folder = ownModuleFolder();
    if (!folder) {
        throw zrbBase::runtime_error("failed to get DLL path");
    }
    const PythonEnvironment environment = pythonEnvironment();
    // Loaded once for the process, also when a later step fails and the
    // table is built again.
    runtimeCache.get([&] { return loadPythonRuntime(environment.version.minor); });
    return loadExtensionTable(extensionModulePath(*folder, environment.version.minor));
}

}  // namespace

PythonEnvironment pythonEnvironment() {
    return environmentCache.get(discoverPythonEnvironment);
}

const ExtensionTable& extensionTable() {
    return tableCache.get(buildExtensionTable);
}

}  // namespace Zrb::PyScript
