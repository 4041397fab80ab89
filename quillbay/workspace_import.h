// Python made ready to import a workspace's script as the file is now.
// Python keeps every imported module by name and the module search path
// grows with every workspace, so without this a script named like one
// loaded before (Create Script proposes one name for all) would run the
// old one's code, an edited script its old code, and a module of an
// earlier workspace would hide the new workspace's module of that name.
#pragma once

#include <filesystem>
#include <string>

#include "python_calls.h"

namespace Quillbay {

class WorkspaceImport {
public:
    // Takes the folders of earlier workspaces off the module search path,
    // forgets the modules imported from them or from this workspace, and
    // drops the script's cached bytecode. The caller then appends the
    // script's folder and imports the script.
    WorkspaceImport(const PythonCalls& python, const std::filesystem::path& script);
    // Unless kept: puts the search path and the modules back as they were,
    // so that the script loaded before goes on as it was.
    ~WorkspaceImport();
    WorkspaceImport(const WorkspaceImport&) = delete;
    WorkspaceImport& operator=(const WorkspaceImport&) = delete;

    // The script loaded: its folder is the workspace on the search path now.
    void Keep();

private:
    PythonCalls python_;
    std::u16string folder_;
    PythonCalls::Object restore_;
    bool kept_ = false;
};

}  // namespace Quillbay
