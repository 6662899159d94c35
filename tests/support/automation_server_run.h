// Windows: runs of our own automation server (tests/support/automation_server), which
// stands in for Microsoft Project and Excel under their ProgIDs, for tests that drive the
// product's COM code. One run at a time in the whole Wine prefix (or Windows session):
// the classes and the running object table are shared by every process there, so a test
// that lets the product's COM look for either program without a server of its own takes
// its turn too (NoAutomationServer), or it could start or take the server of another
// test's turn.
#pragma once

#ifndef _WIN32
namespace velvane::test {
// Elsewhere the product has no COM to reach: nothing to wait for.
struct NoAutomationServer {
    NoAutomationServer() {}
};
}  // namespace velvane::test
#else

#include "support/environment.h"
#include "support/paths.h"
#include "support/process.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <tlhelp32.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace velvane::test {

inline const std::string kAutomationServer = VELVANE_AUTOMATION_SERVER_EXE;

inline bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The server's own registration (/RegServer) or its removal.
inline void register_automation_server(bool add) {
    const auto result = run_process({kAutomationServer, add ? "/RegServer" : "/UnregServer"}, std::chrono::seconds(60));
    ASSERT_EQ(result.exit_code, 0) << (add ? "registering " : "unregistering ") << kAutomationServer << ": "
                                   << result.output;
}

// Waits, up to ten seconds, until no process of the server runs: one that has logged its
// end may still be leaving COM, and a client of the next turn must not reach it.
inline void wait_until_no_server_runs() {
    const std::wstring name = std::filesystem::path(kAutomationServer).filename().wstring();
    for (int i = 0; i < 200; ++i) {
        bool running = false;
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot != INVALID_HANDLE_VALUE) {
            PROCESSENTRY32W entry{};
            entry.dwSize = sizeof entry;
            for (BOOL more = Process32FirstW(snapshot, &entry); more && !running;
                 more = Process32NextW(snapshot, &entry)) {
                running = _wcsicmp(entry.szExeFile, name.c_str()) == 0;
            }
            CloseHandle(snapshot);
        }
        if (!running) return;
        Sleep(50);
    }
}

// The turn of the server among the processes of the prefix: held for the life of the
// object, once no process of the server runs any more.
class ServerTurn {
public:
    ServerTurn() {
        turn_ = CreateMutexW(nullptr, FALSE, L"VelvaneTestAutomationServer");
        if (turn_ != nullptr) WaitForSingleObject(turn_, INFINITE);
        wait_until_no_server_runs();
    }
    ~ServerTurn() {
        if (turn_ != nullptr) {
            ReleaseMutex(turn_);
            CloseHandle(turn_);
        }
    }
    ServerTurn(const ServerTurn&) = delete;
    ServerTurn& operator=(const ServerTurn&) = delete;

private:
    HANDLE turn_ = nullptr;
};

// A turn with the server not registered, for a test that lets the product's own COM look
// for Excel or Microsoft Project: it finds neither, as on a machine without them, and
// cannot start or take the server of another test's turn.
class NoAutomationServer {
public:
    NoAutomationServer() { register_automation_server(false); }

private:
    ServerTurn turn_;
};

// COM on the calling thread for the life of the object.
struct Apartment {
    Apartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~Apartment() { CoUninitialize(); }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
};

// One run of the server: the turn of this test, the server registered for the turn only
// (elsewhere Microsoft Project and Excel are not installed, as before), its script and
// its log in a fresh folder, named to the server through the environment a client passes
// on to the programs COM starts for it.
class ServerRun {
    ServerTurn turn_;  // first: taken before anything else, let go last

public:
    explicit ServerRun(const std::vector<std::string>& script = {}) {
        register_automation_server(true);
        std::ofstream out(scenario_, std::ios::binary);
        for (const std::string& line : script) out << line << '\n';
        out.close();
        set_environment("VELVANE_AUTOMATION_SCENARIO", scenario_.string().c_str());
        set_environment("VELVANE_AUTOMATION_LOG", log_.string().c_str());
    }
    ~ServerRun() {
        wait_until_no_server_runs();
        register_automation_server(false);
        set_environment("VELVANE_AUTOMATION_SCENARIO", nullptr);
        set_environment("VELVANE_AUTOMATION_LOG", nullptr);
    }
    ServerRun(const ServerRun&) = delete;
    ServerRun& operator=(const ServerRun&) = delete;

    TempDir dir;

    // What the server wrote: the calls it took, then how it ended.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::ifstream in(log_, std::ios::binary);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // The server's last line once it has ended: "exit quit" (after Application.Quit),
    // "exit released" (let go without Quit); empty when it still runs after ten seconds.
    std::string ending() const {
        for (int i = 0; i < 200; ++i) {
            const auto all = lines();
            if (!all.empty() && starts_with(all.back(), "exit ")) return all.back();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

private:
    std::filesystem::path scenario_ = dir / "scenario.txt";
    std::filesystem::path log_ = dir / "log.txt";
};

// The server started as the user's own Microsoft Project: in the running object table
// until Quit. When the object goes, the process is waited for and ended if it still runs.
class RunningInstance {
public:
    RunningInstance() {
        std::wstring command = L"\"" + std::filesystem::path(kAutomationServer).wstring() + L"\" /msproject /running";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            process_ = process.hProcess;
        }
    }
    ~RunningInstance() {
        if (process_ == nullptr) return;
        if (!ended()) TerminateProcess(process_, 1);
        CloseHandle(process_);
    }
    RunningInstance(const RunningInstance&) = delete;
    RunningInstance& operator=(const RunningInstance&) = delete;

    explicit operator bool() const { return process_ != nullptr; }
    // Whether the process ended within ten seconds.
    bool ended() const { return WaitForSingleObject(process_, 10000) == WAIT_OBJECT_0; }

private:
    HANDLE process_ = nullptr;
};

}  // namespace velvane::test

#endif
