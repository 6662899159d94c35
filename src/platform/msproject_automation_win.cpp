// Microsoft Project automation over COM. Every member is reached late-bound, through
// IDispatch by name, so no wrappers generated from Microsoft Project's type library are
// needed (and none can go stale).
#include "platform/msproject_automation.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace velvane::platform {

namespace {

constexpr const wchar_t* kProgId = L"MSProject.Application";
constexpr long kPjDoNotSave = 0;

std::string to_utf8(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    const int wide = static_cast<int>(length);
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text, wide, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string out(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, wide, out.data(), needed, nullptr, nullptr);
    return out;
}

std::wstring widen_ascii(std::string_view name) { return std::wstring(name.begin(), name.end()); }

// The system's description of an error code, without its line break.
std::string hresult_text(HRESULT hr) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text = length != 0 && buffer != nullptr ? to_utf8(buffer, length) : std::string();
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text.empty() ? std::string("Unknown error") : text;
}

std::string hex_code(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(hr));
    return buffer;
}

// "<description> (<member>, error 0x...)": what Microsoft Project said where it said
// something, else the system's text for the code.
[[noreturn]] void fail(std::wstring_view member, HRESULT hr, EXCEPINFO* info = nullptr) {
    std::string description;
    if (hr == DISP_E_EXCEPTION && info != nullptr) {
        if (info->pfnDeferredFillIn != nullptr) info->pfnDeferredFillIn(info);
        if (info->bstrDescription != nullptr)
            description = to_utf8(info->bstrDescription, SysStringLen(info->bstrDescription));
        if (info->scode != 0) hr = info->scode;
        SysFreeString(info->bstrSource);
        SysFreeString(info->bstrDescription);
        SysFreeString(info->bstrHelpFile);
    }
    if (description.empty()) description = hresult_text(hr);
    std::string where(member.begin(), member.end());
    throw AutomationError(description + " (" + where + ", error " + hex_code(hr) + ")");
}

// An owned VARIANT.
class Variant {
public:
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    Variant(Variant&& other) noexcept : v(other.v) { VariantInit(&other.v); }
    Variant& operator=(Variant&&) = delete;
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;

    static Variant text(const std::wstring& value) {
        Variant out;
        out.v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        if (out.v.bstrVal == nullptr) throw AutomationError("Out of memory while calling Microsoft Project.");
        out.v.vt = VT_BSTR;
        return out;
    }
    static Variant boolean(bool value) {
        Variant out;
        out.v.vt = VT_BOOL;
        out.v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return out;
    }
    static Variant integer(long value) {
        Variant out;
        out.v.vt = VT_I4;
        out.v.lVal = value;
        return out;
    }

    VARIANT v;
};

// An argument of a call: positional when it has no name.
struct Argument {
    std::wstring name;
    Variant value;
};

// An owned IDispatch pointer; empty for Nothing.
class Object {
public:
    Object() = default;
    explicit Object(IDispatch* owned) : p_(owned) {}
    ~Object() {
        if (p_ != nullptr) p_->Release();
    }
    Object(Object&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Object& operator=(Object&& other) noexcept {
        if (this != &other) {
            if (p_ != nullptr) p_->Release();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    explicit operator bool() const { return p_ != nullptr; }

    // Calls a member by name with DISPATCH_* `kind`. Named arguments may follow the
    // positional ones.
    Variant invoke(const std::wstring& member, WORD kind, std::vector<Argument>& args) const {
        std::vector<LPOLESTR> names{const_cast<LPOLESTR>(member.c_str())};
        for (Argument& a : args)
            if (!a.name.empty()) names.push_back(const_cast<LPOLESTR>(a.name.c_str()));
        std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
        HRESULT hr = p_->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), LOCALE_USER_DEFAULT,
                                       ids.data());
        if (FAILED(hr)) fail(member, hr);

        // IDispatch takes the named arguments first, then the positional ones last to first.
        std::vector<VARIANTARG> values;
        std::vector<DISPID> named_ids;
        std::size_t next_id = 1;
        for (Argument& a : args) {
            if (a.name.empty()) continue;
            values.push_back(a.value.v);
            named_ids.push_back(ids[next_id++]);
        }
        if (kind == DISPATCH_PROPERTYPUT) named_ids.push_back(DISPID_PROPERTYPUT);
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            if (it->name.empty()) values.push_back(it->value.v);

        DISPPARAMS params{};
        params.rgvarg = values.empty() ? nullptr : values.data();
        params.cArgs = static_cast<UINT>(values.size());
        params.rgdispidNamedArgs = named_ids.empty() ? nullptr : named_ids.data();
        params.cNamedArgs = static_cast<UINT>(named_ids.size());

        Variant result;
        EXCEPINFO info{};
        UINT bad_argument = 0;
        hr = p_->Invoke(ids[0], IID_NULL, LOCALE_USER_DEFAULT, kind, &params,
                        kind == DISPATCH_PROPERTYPUT ? nullptr : &result.v, &info, &bad_argument);
        if (FAILED(hr)) fail(member, hr, &info);
        return result;
    }

    Variant get(const std::wstring& member) const {
        std::vector<Argument> none;
        return invoke(member, DISPATCH_PROPERTYGET, none);
    }
    Variant call(const std::wstring& member, std::vector<Argument> args = {}) const {
        return invoke(member, DISPATCH_METHOD, args);
    }
    void put(const std::wstring& member, Variant value) const {
        std::vector<Argument> args;
        args.push_back(Argument{L"", std::move(value)});
        invoke(member, DISPATCH_PROPERTYPUT, args);
    }
    // Collection.Item(index); Nothing gives an empty object.
    Object item(long index) const {
        std::vector<Argument> args;
        args.push_back(Argument{L"", Variant::integer(index)});
        return object_of(invoke(L"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, args), L"Item");
    }
    Object object(const std::wstring& member) const { return object_of(get(member), member); }
    // As object(), but Nothing is a failure.
    Object required(const std::wstring& member) const {
        Object o = object(member);
        if (!o) throw AutomationError("Microsoft Project gave nothing for " + std::string(member.begin(), member.end()) + ".");
        return o;
    }
    long count() const { return static_cast<long>(whole_number(get(L"Count"), L"Count")); }

    static Object object_of(Variant&& value, std::wstring_view member);
    static long long whole_number(const Variant& value, std::wstring_view member);

private:
    IDispatch* p_ = nullptr;
};

Object Object::object_of(Variant&& value, std::wstring_view member) {
    VARIANT& v = value.v;
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return Object();
    if (v.vt == VT_DISPATCH) {
        IDispatch* p = std::exchange(v.pdispVal, nullptr);
        v.vt = VT_EMPTY;
        return Object(p);
    }
    if (v.vt == VT_UNKNOWN) {
        if (v.punkVal == nullptr) return Object();
        IDispatch* p = nullptr;
        const HRESULT hr = v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&p));
        if (FAILED(hr)) fail(member, hr);
        return Object(p);
    }
    throw AutomationError("Microsoft Project did not give an object for " + std::string(member.begin(), member.end()) +
                          ".");
}

long long Object::whole_number(const Variant& value, std::wstring_view member) {
    Variant converted;
    const HRESULT hr = VariantChangeType(&converted.v, const_cast<VARIANT*>(&value.v), 0, VT_I8);
    if (FAILED(hr)) fail(member, hr);
    return converted.v.llVal;
}

AutomationValue value_of(const Variant& value, std::wstring_view member) {
    Variant direct;
    const VARIANT* v = &value.v;
    if ((v->vt & VT_BYREF) != 0) {
        const HRESULT hr = VariantCopyInd(&direct.v, const_cast<VARIANT*>(v));
        if (FAILED(hr)) fail(member, hr);
        v = &direct.v;
    }
    switch (v->vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_ERROR:  // a parameter or value left out
            return std::monostate{};
        case VT_BOOL: return v->boolVal != VARIANT_FALSE;
        case VT_I1: return static_cast<std::int64_t>(v->cVal);
        case VT_UI1: return static_cast<std::int64_t>(v->bVal);
        case VT_I2: return static_cast<std::int64_t>(v->iVal);
        case VT_UI2: return static_cast<std::int64_t>(v->uiVal);
        case VT_I4: return static_cast<std::int64_t>(v->lVal);
        case VT_UI4: return static_cast<std::int64_t>(v->ulVal);
        case VT_INT: return static_cast<std::int64_t>(v->intVal);
        case VT_UINT: return static_cast<std::int64_t>(v->uintVal);
        case VT_I8: return static_cast<std::int64_t>(v->llVal);
        case VT_UI8: return static_cast<std::int64_t>(v->ullVal);
        case VT_R4: return static_cast<double>(v->fltVal);
        case VT_R8: return v->dblVal;
        case VT_BSTR: return to_utf8(v->bstrVal, SysStringLen(v->bstrVal));
        case VT_DATE: {
            SYSTEMTIME st{};
            if (!VariantTimeToSystemTime(v->date, &st))
                throw AutomationError("Microsoft Project gave a date out of range for " +
                                      std::string(member.begin(), member.end()) + ".");
            return AutomationDateTime{
                std::chrono::year_month_day{std::chrono::year{st.wYear}, std::chrono::month{st.wMonth},
                                            std::chrono::day{st.wDay}},
                std::chrono::seconds{st.wHour * 3600L + st.wMinute * 60L + st.wSecond}};
        }
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (v->punkVal == nullptr) return std::monostate{};
            throw AutomationError("Microsoft Project gave an object for " + std::string(member.begin(), member.end()) +
                                  ", not a value.");
        default: break;
    }
    // Currency, decimal and the rest: as a real number, else as text.
    Variant converted;
    if (SUCCEEDED(VariantChangeType(&converted.v, const_cast<VARIANT*>(v), 0, VT_R8))) return converted.v.dblVal;
    const HRESULT hr = VariantChangeType(&converted.v, const_cast<VARIANT*>(v), 0, VT_BSTR);
    if (FAILED(hr)) fail(member, hr);
    return to_utf8(converted.v.bstrVal, SysStringLen(converted.v.bstrVal));
}

class ComTask;

class ComTasks final : public MspTasks {
public:
    explicit ComTasks(Object tasks) : tasks_(std::move(tasks)) {}
    long count() override { return tasks_.count(); }
    std::unique_ptr<MspTask> item(long index) override;

private:
    Object tasks_;
};

class ComDependencies final : public MspDependencies {
public:
    explicit ComDependencies(Object links) : links_(std::move(links)) {}
    long count() override { return links_.count(); }
    std::unique_ptr<MspDependency> item(long index) override;

private:
    Object links_;
};

class ComTask final : public MspTask {
public:
    explicit ComTask(Object task) : task_(std::move(task)) {}
    AutomationValue get(TaskField field) override {
        const std::wstring name = widen_ascii(task_field_name(field));
        return value_of(task_.get(name), name);
    }
    std::unique_ptr<MspTask> outline_parent() override {
        Object parent = task_.object(L"OutlineParent");
        if (!parent) return nullptr;
        return std::make_unique<ComTask>(std::move(parent));
    }
    std::unique_ptr<MspTasks> predecessor_tasks() override {
        return std::make_unique<ComTasks>(task_.required(L"PredecessorTasks"));
    }
    std::unique_ptr<MspDependencies> task_dependencies() override {
        return std::make_unique<ComDependencies>(task_.required(L"TaskDependencies"));
    }

private:
    Object task_;
};

std::unique_ptr<MspTask> ComTasks::item(long index) {
    Object task = tasks_.item(index);
    if (!task) return nullptr;
    return std::make_unique<ComTask>(std::move(task));
}

class ComDependency final : public MspDependency {
public:
    explicit ComDependency(Object link) : link_(std::move(link)) {}
    std::unique_ptr<MspTask> from() override {
        Object task = link_.object(L"From");
        if (!task) return nullptr;
        return std::make_unique<ComTask>(std::move(task));
    }
    AutomationValue type() override { return value_of(link_.get(L"Type"), L"Type"); }

private:
    Object link_;
};

std::unique_ptr<MspDependency> ComDependencies::item(long index) {
    Object link = links_.item(index);
    if (!link) return nullptr;
    return std::make_unique<ComDependency>(std::move(link));
}

class ComProject final : public MspProject {
public:
    explicit ComProject(Object project) : project_(std::move(project)) {}
    AutomationValue get(ProjectField field) override {
        const std::wstring name = widen_ascii(project_field_name(field));
        return value_of(project_.get(name), name);
    }
    std::unique_ptr<MspTasks> tasks() override { return std::make_unique<ComTasks>(project_.required(L"Tasks")); }

private:
    Object project_;
};

class ComProjects final : public MspProjects {
public:
    explicit ComProjects(Object projects) : projects_(std::move(projects)) {}
    long count() override { return projects_.count(); }
    std::unique_ptr<MspProject> item(long index) override {
        Object project = projects_.item(index);
        if (!project) return nullptr;
        return std::make_unique<ComProject>(std::move(project));
    }

private:
    Object projects_;
};

// A command's Boolean answer: Microsoft Project answers False for one it did not carry
// out without raising an error (a file it could not open, a save it could not make).
void require_done(const Variant& answer, const std::wstring& member) {
    if (answer.v.vt == VT_BOOL && answer.v.boolVal == VARIANT_FALSE)
        throw AutomationError("Microsoft Project did not carry out " + std::string(member.begin(), member.end()) + ".");
}

class ComApplication final : public MspApplication {
public:
    explicit ComApplication(Object app) : app_(std::move(app)) {}

    std::unique_ptr<MspProjects> projects() override {
        return std::make_unique<ComProjects>(app_.required(L"Projects"));
    }
    std::unique_ptr<MspProject> active_project() override {
        Object project = app_.object(L"ActiveProject");
        if (!project) return nullptr;
        return std::make_unique<ComProject>(std::move(project));
    }
    std::unique_ptr<MspTasks> selected_tasks() override {
        const Object selection = app_.required(L"ActiveSelection");
        return std::make_unique<ComTasks>(selection.required(L"Tasks"));
    }
    void file_open(const std::filesystem::path& path) override {
        std::vector<Argument> args;
        args.push_back(Argument{L"", Variant::text(path.wstring())});
        require_done(app_.call(L"FileOpen", std::move(args)), L"FileOpen");
    }
    void file_save_as(const std::filesystem::path& path, std::string_view format_id) override {
        std::vector<Argument> args;
        args.push_back(Argument{L"Name", Variant::text(path.wstring())});
        args.push_back(Argument{L"FormatID", Variant::text(widen_ascii(format_id))});
        require_done(app_.call(L"FileSaveAs", std::move(args)), L"FileSaveAs");
    }
    void file_close_without_saving() override {
        std::vector<Argument> args;
        args.push_back(Argument{L"Save", Variant::integer(kPjDoNotSave)});
        app_.call(L"FileClose", std::move(args));
    }
    void quit() override {
        std::vector<Argument> args;
        args.push_back(Argument{L"SaveChanges", Variant::integer(kPjDoNotSave)});
        app_.call(L"Quit", std::move(args));
    }
    void set_visible(bool visible) override { app_.put(L"Visible", Variant::boolean(visible)); }
    void set_display_alerts(bool display) override { app_.put(L"DisplayAlerts", Variant::boolean(display)); }

private:
    Object app_;
};

CLSID project_class() {
    CLSID clsid{};
    const HRESULT hr = CLSIDFromProgID(kProgId, &clsid);
    if (FAILED(hr))
        throw AutomationError("Microsoft Project is not installed: " + hresult_text(hr) + " (" + hex_code(hr) + ")");
    return clsid;
}

class ComAutomation final : public MspAutomation {
public:
    bool available() const override { return true; }
    bool initialise_thread() noexcept override { return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    void release_thread() noexcept override { CoUninitialize(); }

    std::unique_ptr<MspApplication> attach_running() override {
        const CLSID clsid = project_class();
        IUnknown* running = nullptr;
        HRESULT hr = GetActiveObject(clsid, nullptr, &running);
        if (FAILED(hr) || running == nullptr)
            throw AutomationError("Microsoft Project is not running (" + hex_code(hr) + ")");
        IDispatch* app = nullptr;
        hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app));
        running->Release();
        if (FAILED(hr)) fail(L"MSProject.Application", hr);
        return std::make_unique<ComApplication>(Object(app));
    }

    std::unique_ptr<MspApplication> start_new() override {
        const CLSID clsid = project_class();
        IDispatch* app = nullptr;
        const HRESULT hr =
            CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&app));
        if (FAILED(hr)) throw AutomationError("Microsoft Project could not be started: " + hresult_text(hr) + " (" +
                                              hex_code(hr) + ")");
        return std::make_unique<ComApplication>(Object(app));
    }
};

}  // namespace

std::unique_ptr<MspAutomation> make_msproject_automation() { return std::make_unique<ComAutomation>(); }

}  // namespace velvane::platform
