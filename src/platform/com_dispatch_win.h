// Late-bound COM automation through IDispatch by member name, shared by the Windows
// implementations of the automation interfaces (Microsoft Project, Excel): owned VARIANTs
// and IDispatch pointers, calls with positional and named arguments, and the conversion
// of a returned VARIANT into an AutomationValue. Failures throw AutomationError with
// what the program said, or the system's text for the error code. Windows only.
#pragma once

#include "platform/msproject_automation.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velvane::platform::com {

inline std::string to_utf8(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    const int wide = static_cast<int>(length);
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text, wide, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string out(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, wide, out.data(), needed, nullptr, nullptr);
    return out;
}

// UTF-8 text as UTF-16 for a BSTR.
inline std::wstring from_utf8(std::string_view text) {
    if (text.empty()) return {};
    const int narrow = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), narrow, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring out(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), narrow, out.data(), needed);
    return out;
}

inline std::wstring widen_ascii(std::string_view name) { return std::wstring(name.begin(), name.end()); }
inline std::string narrow_ascii(std::wstring_view name) { return std::string(name.begin(), name.end()); }

// The system's description of an error code, without its line break.
inline std::string hresult_text(HRESULT hr) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text = length != 0 && buffer != nullptr ? to_utf8(buffer, length) : std::string();
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text.empty() ? std::string("Unknown error") : text;
}

inline std::string hex_code(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(hr));
    return buffer;
}

// "<description> (<member>, error 0x...)": what Microsoft Project said where it said
// something, else the system's text for the code.
[[noreturn]] inline void fail(std::wstring_view member, HRESULT hr, EXCEPINFO* info = nullptr) {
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
    std::string where = narrow_ascii(member);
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
        if (out.v.bstrVal == nullptr) throw AutomationError("Out of memory during automation.");
        out.v.vt = VT_BSTR;
        return out;
    }
    static Variant boolean(bool value) {
        Variant out;
        out.v.vt = VT_BOOL;
        out.v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return out;
    }
    static Variant real(double value) {
        Variant out;
        out.v.vt = VT_R8;
        out.v.dblVal = value;
        return out;
    }
    // An object argument; the variant holds its own reference.
    static Variant object(IDispatch* value) {
        Variant out;
        out.v.vt = VT_DISPATCH;
        out.v.pdispVal = value;
        if (value != nullptr) value->AddRef();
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
    // `server` names the program in messages ("Microsoft Project", "Excel").
    Object(IDispatch* owned, std::string_view server) : p_(owned), server_(server) {}
    ~Object() {
        if (p_ != nullptr) p_->Release();
    }
    Object(Object&& other) noexcept : p_(std::exchange(other.p_, nullptr)), server_(other.server_) {}
    Object& operator=(Object&& other) noexcept {
        if (this != &other) {
            if (p_ != nullptr) p_->Release();
            p_ = std::exchange(other.p_, nullptr);
            server_ = other.server_;
        }
        return *this;
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    explicit operator bool() const { return p_ != nullptr; }
    IDispatch* get() const { return p_; }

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
        return object_of(invoke(L"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, args), L"Item", server_);
    }
    Object object(const std::wstring& member) const { return object_of(get(member), member, server_); }
    // As object(), but Nothing is a failure.
    Object required(const std::wstring& member) const {
        Object o = object(member);
        if (!o) throw AutomationError(std::string(server_) + " gave nothing for " + narrow_ascii(member) + ".");
        return o;
    }
    long count() const { return static_cast<long>(whole_number(get(L"Count"), L"Count")); }

    static Object object_of(Variant&& value, std::wstring_view member, std::string_view server);
    std::string_view server() const { return server_; }
    static long long whole_number(const Variant& value, std::wstring_view member);

private:
    IDispatch* p_ = nullptr;
    std::string_view server_;
};

inline Object Object::object_of(Variant&& value, std::wstring_view member, std::string_view server) {
    VARIANT& v = value.v;
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return Object();
    if (v.vt == VT_DISPATCH) {
        IDispatch* p = std::exchange(v.pdispVal, nullptr);
        v.vt = VT_EMPTY;
        return Object(p, server);
    }
    if (v.vt == VT_UNKNOWN) {
        if (v.punkVal == nullptr) return Object();
        IDispatch* p = nullptr;
        const HRESULT hr = v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&p));
        if (FAILED(hr)) fail(member, hr);
        return Object(p, server);
    }
    throw AutomationError(std::string(server) + " did not give an object for " + narrow_ascii(member) +
                          ".");
}

inline long long Object::whole_number(const Variant& value, std::wstring_view member) {
    Variant converted;
    const HRESULT hr = VariantChangeType(&converted.v, const_cast<VARIANT*>(&value.v), 0, VT_I8);
    if (FAILED(hr)) fail(member, hr);
    return converted.v.llVal;
}

inline AutomationValue value_of(const Variant& value, std::wstring_view member, std::string_view server) {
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
                throw AutomationError(std::string(server) + " gave a date out of range for " +
                                      narrow_ascii(member) + ".");
            return AutomationDateTime{
                std::chrono::year_month_day{std::chrono::year{st.wYear}, std::chrono::month{st.wMonth},
                                            std::chrono::day{st.wDay}},
                std::chrono::seconds{st.wHour * 3600L + st.wMinute * 60L + st.wSecond}};
        }
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (v->punkVal == nullptr) return std::monostate{};
            throw AutomationError(std::string(server) + " gave an object for " + narrow_ascii(member) +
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

// The class registered for a program, or "<server> is not installed".
inline CLSID class_of(const wchar_t* prog_id, std::string_view server) {
    CLSID clsid{};
    const HRESULT hr = CLSIDFromProgID(prog_id, &clsid);
    if (FAILED(hr))
        throw AutomationError(std::string(server) + " is not installed: " + hresult_text(hr) + " (" + hex_code(hr) + ")");
    return clsid;
}

// A new instance of a program in its own process, or "<server> could not be started".
inline Object start_local_server(const wchar_t* prog_id, std::string_view server) {
    IDispatch* raw = nullptr;
    const HRESULT hr = CoCreateInstance(class_of(prog_id, server), nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                        reinterpret_cast<void**>(&raw));
    if (FAILED(hr))
        throw AutomationError(std::string(server) + " could not be started: " + hresult_text(hr) + " (" + hex_code(hr) +
                              ")");
    return Object(raw, server);
}

}  // namespace velvane::platform::com
