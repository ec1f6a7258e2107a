// Runs varnhold.exe as a child process from a copy of the default game folder
// and checks what a user sees: console output, files written, exit code.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
struct RunResult
{
    DWORD exitCode;
    std::string output;
};

std::string MakeRunFolder(const std::string &name)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof(cwd), cwd);
    std::string dir = std::string(cwd) + "\\exe_" + name;
    CreateDirectoryA(dir.c_str(), nullptr);
    DeleteFileA((dir + "\\console.log").c_str());
    std::string source = std::string(VRN_GAME_DIR) + "/localization.txt";
    CopyFileA(source.c_str(), (dir + "\\localization.txt").c_str(), FALSE);
    return dir;
}

RunResult RunVarnhold(const std::string &folder, const std::string &args)
{
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE readPipe = nullptr;
    HANDLE writePipe = nullptr;
    EXPECT_TRUE(CreatePipe(&readPipe, &writePipe, &sa, 0));
    SetHandleInformation(readPipe, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writePipe;
    si.hStdError = writePipe;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::string exe = std::string(VRN_EXE_DIR) + "/varnhold.exe";
    std::string cmd = "\"" + exe + "\" " + args;
    std::string mutableCmd = cmd;
    BOOL ok = CreateProcessA(exe.c_str(), &mutableCmd[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &si, &pi);
    CloseHandle(writePipe);
    RunResult result = {0xFFFFFFFFu, ""};
    EXPECT_TRUE(ok) << "could not start " << exe;
    if (!ok)
    {
        CloseHandle(readPipe);
        return result;
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readPipe, buffer, sizeof(buffer), &got, nullptr) && got)
        result.output.append(buffer, got);
    WaitForSingleObject(pi.hProcess, 60000);
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(readPipe);
    return result;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

TEST(VarnholdExe, QuitPrintsBannerAndExitsWithZero)
{
    std::string dir = MakeRunFolder("quit");
    RunResult r = RunVarnhold(dir, "allowdupe +quit");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_NE(r.output.find("VRN_Ash build"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("win-x86"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1.7.1263 CL(350073)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("quitting..."), std::string::npos) << r.output;
}

TEST(VarnholdExe, LogfileWritesConsoleLogStartingWithBuildLine)
{
    std::string dir = MakeRunFolder("logfile");
    RunResult r = RunVarnhold(dir, "allowdupe +set logfile 2 +quit");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    std::string log = ReadFile(dir + "\\console.log");
    ASSERT_FALSE(log.empty()) << r.output;
    EXPECT_EQ(log.rfind("Build 1263 ", 0), 0u) << log;
    EXPECT_NE(log.find("\nlogfile opened on "), std::string::npos) << log;
}

TEST(VarnholdExe, WithoutLogfileNoConsoleLogIsWritten)
{
    std::string dir = MakeRunFolder("nolog");
    RunResult r = RunVarnhold(dir, "allowdupe +quit");
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    EXPECT_EQ(GetFileAttributesA((dir + "\\console.log").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(VarnholdExe, FatalErrorShowsMessageAndFailsTheProcess)
{
    std::string dir = MakeRunFolder("fatal");
    RunResult r = RunVarnhold(dir, "allowdupe +set developer 1 +error");
    EXPECT_NE(r.exitCode, 0u) << r.output;
    EXPECT_NE(r.output.find("Testing fatal error"), std::string::npos) << r.output;
}

TEST(VarnholdExe, UnhandledExceptionShowsMessageAndFailsTheProcess)
{
    std::string dir = MakeRunFolder("crash");
    RunResult r = RunVarnhold(dir, "allowdupe +set developer 1 +crash");
    EXPECT_NE(r.exitCode, 0u) << r.output;
    EXPECT_NE(r.output.find("Unhandled exception caught"), std::string::npos) << r.output;
}
