/*
 * Takes the installer from its arguments to an exit status. The settings file and then the
 * arguments fill an InstallerRun, which goes to the wxWidgets application, and wxEntry runs the
 * event loop until the window closes. Afterwards the run's installedFile decides between success
 * and failure. Errors go to stderr, while `output` gets just the help text or the add-on's path,
 * so a calling script can read the path from it.
 */
#include "InstallerProgram.h"

#include <unistd.h>

#include <wx/app.h>
#include <wx/log.h>

#include "InstallerApp.h"
#include "InstallerSettings.h"

namespace sonvia::installer {

namespace {

// /opt/app/installer gives /opt/app. When the link cannot be read, "." makes the caller look for
// the settings file in the working directory.
std::string programFolder()
{
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return ".";
    const std::string exe(path.data(), static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

void usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: sonvia-decoder-installer [--DownloadServer=URL] [--AacDecoderSha256=HEX] "
                 "[--FolderBase=PATH]\n"
                 "Offers the AAC decoder add-on and downloads URL/installer/libbass_aac.so into a new folder\n"
                 "PATH<number> (default %s<number>), keeping it only if its SHA-256 digest is HEX.\n"
                 "Settings not given here come from %s beside the program (Key=Value lines).\n"
                 "Prints the path of the verified add-on and exits 0 once it is downloaded; exits 1 when the\n"
                 "installer ends without it, 2 when it cannot run.\n",
                 InstallerSettings::kDefaultFolderBase, InstallerSettings::kFileName);
}

} // namespace

int RunInstallerProgram(const std::vector<std::string>& arguments, std::FILE* output, const Corvish::Log& log,
                        const std::function<void(InstallerApp&)>& started)
{
    // Help is looked for first, so it is printed even when another argument is wrong.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            usage(output);
            return kInstalled;
        }
    }
    InstallerSettings settings;
    settings.LoadFile(programFolder() + "/" + InstallerSettings::kFileName, log);
    try {
        settings.ApplyArguments(arguments);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "sonvia-decoder-installer: %s\n", error.what());
        usage(stderr);
        return kCannotRun;
    }
    InstallerRun run;
    run.configuration = PaneConfiguration::FromSettings(settings);
    run.log = log;
    run.started = started;

    // The toolkit's own messages while it starts go to stderr: a message box
    // of its own cannot show when there is no display to start on. It drops
    // this target once it has started; InstallerApp::OnInit sets it again.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    // The toolkit sees no arguments of ours.
    int toolkitArgc = 1;
    // A writable array, because argv entries are char* and a string literal is const.
    char name[] = "sonvia-decoder-installer";
    char* toolkitArgv[] = {name, nullptr};
    // wxEntry deletes the application object as it cleans up, so it must come from the heap, and
    // the outcome is read from `run` instead.
    wxApp::SetInstance(new InstallerApp(run));
    if (wxEntry(toolkitArgc, toolkitArgv) != 0)
        return kCannotRun;
    if (run.installedFile.empty())
        return kNotInstalled;
    std::fprintf(output, "%s\n", run.installedFile.c_str());
    return kInstalled;
}

} // namespace sonvia::installer
