// A local automation server for the tests of the Windows automation code: it stands in
// for Microsoft Project (over the scripted fake) and Excel (over the Excel emulation)
// under their ProgIDs, reached by COM across processes as the real programs are.
//
//   velvane_automation_server /RegServer | /UnregServer   register both classes (per user)
//   velvane_automation_server /msproject|/excel -Embedding started by COM for a client
//   velvane_automation_server /msproject /running          a running instance, in the
//                                                          running object table
//
// The script comes from the file VELVANE_AUTOMATION_SCENARIO names (automation_scenario_win.h).
// What happened is appended to the file VELVANE_AUTOMATION_LOG names: the fake's calls,
// the Excel emulation's counts, and last "exit quit" (after Application.Quit) or
// "exit released" (every reference released without Quit).
#include "objects.h"

#include "support/automation_scenario_win.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace velvane::test::server {

std::atomic<long> g_objects{0};

namespace {

DWORD g_main_thread = 0;
bool g_quit = false;
bool g_handed_out = false;

// {6B1F3C2A-9D4E-4F1B-8A77-3E5C0D2B9A01} and ...02: the test servers' own classes.
constexpr CLSID kMsProjectClass = {0x6b1f3c2a, 0x9d4e, 0x4f1b, {0x8a, 0x77, 0x3e, 0x5c, 0x0d, 0x2b, 0x9a, 0x01}};
constexpr CLSID kExcelClass = {0x6b1f3c2a, 0x9d4e, 0x4f1b, {0x8a, 0x77, 0x3e, 0x5c, 0x0d, 0x2b, 0x9a, 0x02}};
constexpr const wchar_t* kMsProjectProgId = L"MSProject.Application";
constexpr const wchar_t* kExcelProgId = L"Excel.Application";

std::wstring environment(const wchar_t* name) {
    wchar_t buffer[4096];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

void log_line(const std::string& line) {
    const std::wstring path = environment(L"VELVANE_AUTOMATION_LOG");
    if (path.empty()) return;
    std::ofstream out(std::filesystem::path(path), std::ios::app | std::ios::binary);
    out << line << '\n';
}

// Makes the one instance of the server's program for the first client.
class Factory final : public IClassFactory {
public:
    explicit Factory(std::function<Dispatch*()> make) : make_(std::move(make)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        *out = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        // One client per process, as a program started for a client serves that client
        // alone: a second (another test's) is turned away rather than let into this script.
        if (g_handed_out) return CO_E_SERVER_STOPPING;
        Dispatch* app = nullptr;
        try {
            app = make_();
        } catch (const std::exception& e) {
            log_line(std::string("start failed: ") + e.what());
            return CO_E_SERVER_EXEC_FAILURE;
        }
        g_handed_out = true;
        const HRESULT hr = app->QueryInterface(iid, out);
        app->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    std::function<Dispatch*()> make_;
};

bool set_key(HKEY root, const std::wstring& key, const std::wstring& value) {
    HKEY k = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS) return false;
    const LONG r = RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

std::wstring clsid_text(const CLSID& clsid) {
    wchar_t buffer[64];
    StringFromGUID2(clsid, buffer, 64);
    return buffer;
}

// Registers a class under `root` (HKCU\Software\Classes, else HKEY_CLASSES_ROOT).
bool register_class(HKEY root, const std::wstring& prefix, const CLSID& clsid, const wchar_t* prog_id,
                    const wchar_t* mode) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring id = clsid_text(clsid);
    return set_key(root, prefix + prog_id + L"\\CLSID", id) &&
           set_key(root, prefix + L"CLSID\\" + id + L"\\LocalServer32", L"\"" + std::wstring(exe) + L"\" " + mode) &&
           set_key(root, prefix + L"CLSID\\" + id + L"\\ProgID", prog_id);
}

void unregister_class(HKEY root, const std::wstring& prefix, const CLSID& clsid, const wchar_t* prog_id) {
    RegDeleteTreeW(root, (prefix + prog_id).c_str());
    RegDeleteTreeW(root, (prefix + L"CLSID\\" + clsid_text(clsid)).c_str());
}

bool registered() {
    CLSID a{}, b{};
    return SUCCEEDED(CLSIDFromProgID(kMsProjectProgId, &a)) && a == kMsProjectClass &&
           SUCCEEDED(CLSIDFromProgID(kExcelProgId, &b)) && b == kExcelClass;
}

// The user's own classes where COM reads them; where it does not (older Wine), the
// classes of the machine.
int register_server(bool add) {
    const std::wstring user = L"Software\\Classes\\";
    for (const auto& [root, prefix] : {std::pair{HKEY_CURRENT_USER, user}, std::pair{HKEY_CLASSES_ROOT, std::wstring()}}) {
        unregister_class(root, prefix, kMsProjectClass, kMsProjectProgId);
        unregister_class(root, prefix, kExcelClass, kExcelProgId);
    }
    if (!add) return registered() ? 1 : 0;
    for (const auto& [root, prefix] : {std::pair{HKEY_CURRENT_USER, user}, std::pair{HKEY_CLASSES_ROOT, std::wstring()}}) {
        if (!register_class(root, prefix, kMsProjectClass, kMsProjectProgId, L"/msproject") ||
            !register_class(root, prefix, kExcelClass, kExcelProgId, L"/excel"))
            continue;
        if (registered()) return 0;
        unregister_class(root, prefix, kMsProjectClass, kMsProjectProgId);
        unregister_class(root, prefix, kExcelClass, kExcelProgId);
    }
    return 1;
}

}  // namespace

void object_gone() {
    if (--g_objects == 0) PostThreadMessageW(g_main_thread, WM_APP, 0, 0);
}

void quit_called() { g_quit = true; }

}  // namespace velvane::test::server

int main() {
    using namespace velvane::test::server;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool msproject = false, excel = false, running = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"/RegServer" || a == L"/UnregServer") {
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            const int status = register_server(a == L"/RegServer");
            CoUninitialize();
            return status;
        }
        msproject = msproject || a == L"/msproject";
        excel = excel || a == L"/excel";
        running = running || a == L"/running";
    }
    if (msproject == excel) return 2;

    g_main_thread = GetCurrentThreadId();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    velvane::test::AutomationScenario scenario;
    const std::wstring script = environment(L"VELVANE_AUTOMATION_SCENARIO");
    if (!script.empty()) read_automation_scenario(std::filesystem::path(script), scenario);
    velvane::test::EmulatedExcel emulated(scenario.excel_fault);
    for (const auto& held : scenario.excel_held) emulated.hold_open(held);
    auto make = [&]() -> Dispatch* {
        if (msproject) return msproject_application(scenario.msproject.start_new());
        return excel_application(emulated.start_hidden(), scenario.excel_open_gives_nothing);
    };

    Factory factory(make);
    DWORD cookie = 0;
    DWORD active = 0;
    if (running) {
        Dispatch* app = make();
        g_handed_out = true;
        RegisterActiveObject(app, kMsProjectClass, ACTIVEOBJECT_STRONG, &active);
        app->Release();
    } else {
        CoRegisterClassObject(msproject ? kMsProjectClass : kExcelClass, &factory, CLSCTX_LOCAL_SERVER,
                              REGCLS_SINGLEUSE, &cookie);
    }

    // Until every object is released (a running instance: after Quit), or a minute
    // without a client.
    SetTimer(nullptr, 0, 60000, nullptr);
    MSG msg;
    bool revoked = false;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && !g_handed_out) break;
        DispatchMessageW(&msg);
        if (g_quit && active != 0 && !revoked) {
            revoked = true;
            RevokeActiveObject(active, nullptr);
        }
        if (g_handed_out && g_objects == 0) break;
    }
    if (cookie != 0) CoRevokeClassObject(cookie);

    for (const std::string& call : scenario.msproject.calls) log_line(call);
    if (excel) {
        const auto& log = emulated.log();
        log_line("started=" + std::to_string(log.started) + " quit=" + std::to_string(log.quit) +
                 " saves=" + std::to_string(log.saves));
    }
    log_line(!g_handed_out ? "exit unused" : g_quit ? "exit quit" : "exit released");
    CoUninitialize();
    return 0;
}
