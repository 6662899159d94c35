// IDispatch by member name for the test automation server: an object is a table of
// members, each a function of the call's arguments. Names are matched as COM clients
// match them (letter case aside); named arguments get fixed ids from one table. A
// member that throws AutomationError answers DISP_E_EXCEPTION with the text, as an
// Office program reports a refused command.
#pragma once

#include "platform/msproject_automation.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velvane::test::server {

// The arguments of one call, positional ones in the order written.
struct Call {
    WORD kind = 0;                          // DISPATCH_METHOD, DISPATCH_PROPERTYGET, ...
    std::vector<VARIANT*> positional;
    std::map<std::wstring, VARIANT*> named;  // "Name", "FormatID", ...
    VARIANT* value = nullptr;               // the value of a property put

    // The argument of that name, else the positional one at `index`; nullptr when absent.
    VARIANT* argument(const std::wstring& name, std::size_t index) const;
};

using Member = std::function<void(const Call&, VARIANT* result)>;

// Objects alive in this process; the server ends when the last one goes.
extern std::atomic<long> g_objects;
void object_gone();

class Dispatch : public IDispatch {
public:
    Dispatch() { ++g_objects; }
    virtual ~Dispatch() { object_gone(); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* info, UINT* bad_argument) override;

protected:
    void member(const std::wstring& name, Member call) { members_.push_back({name, std::move(call)}); }

private:
    std::atomic<ULONG> refs_{1};
    std::vector<std::pair<std::wstring, Member>> members_;
};

// Values both ways.
void put_value(VARIANT* out, const platform::AutomationValue& value);
platform::AutomationValue value_of(const VARIANT* v);
void put_object(VARIANT* out, Dispatch* owned);  // Nothing for nullptr
std::wstring text_of(const VARIANT* v);
long long number_of(const VARIANT* v);
std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);

}  // namespace velvane::test::server
