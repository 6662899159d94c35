/*
 * Implements late-bound COM calls over a table of named functions. A client first has
 * GetIDsOfNames turn names into ids, then Invoke uses the member id to find the function, sorts
 * the raw arguments into a Call and runs it. The helpers below carry values between VARIANTs and
 * the platform types, and members use them to read arguments and fill results. Errors inside a
 * member travel as C++ exceptions as far as Invoke, which reports them to the client.
 */
#include "dispatch.h"

#include "platform/com_dispatch_win.h"

#include <cwctype>

namespace velvane::test::server {

namespace {

// Ids of the named arguments the product passes.
const std::vector<std::wstring> kArgumentNames = {L"Name", L"FormatID", L"Save", L"SaveChanges",
                                                  L"Shift", L"CopyOrigin", L"After"};
// Argument ids are this base plus the index in kArgumentNames, so L"After" at index 6 is 1006. An
// object must have fewer members than this for the two id ranges to stay apart.
constexpr DISPID kFirstArgumentId = 1000;

// Both strings must end together, so "Row" does not match "Rows": the loop stops at 3, where the
// second still has a letter.
bool same_name(const std::wstring& a, const wchar_t* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return i == a.size() && b[i] == 0;
}

}  // namespace

// A named argument wins over a positional one, whatever the index.
VARIANT* Call::argument(const std::wstring& name, std::size_t index) const {
    const auto it = named.find(name);
    if (it != named.end()) return it->second;
    return index < positional.size() ? positional[index] : nullptr;
}

HRESULT Dispatch::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// names[0] is the member and the rest are its arguments. Member ids are the table index plus one,
// because DISPID 0 means the default member in COM. Unknown names keep DISPID_UNKNOWN while the
// others are still resolved.
HRESULT Dispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    for (std::size_t m = 0; m < members_.size(); ++m)
        if (same_name(members_[m].first, names[0])) ids[0] = static_cast<DISPID>(m + 1);
    if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    for (UINT i = 1; i < count; ++i) {
        for (std::size_t a = 0; a < kArgumentNames.size(); ++a)
            if (same_name(kArgumentNames[a], names[i])) ids[i] = kFirstArgumentId + static_cast<DISPID>(a);
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT Dispatch::Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                         UINT*) {
    if (id < 1 || static_cast<std::size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
    Call call;
    call.kind = kind;
    const UINT named = params->cNamedArgs;
    for (UINT i = 0; i < named; ++i) {
        const DISPID arg = params->rgdispidNamedArgs[i];
        // COM passes the new value of a property put as a named argument with this reserved id.
        if (arg == DISPID_PROPERTYPUT) {
            call.value = &params->rgvarg[i];
        } else if (arg >= kFirstArgumentId && arg < kFirstArgumentId + static_cast<DISPID>(kArgumentNames.size())) {
            call.named[kArgumentNames[static_cast<std::size_t>(arg - kFirstArgumentId)]] = &params->rgvarg[i];
        } else {
            return DISP_E_PARAMNOTFOUND;
        }
    }
    // rgvarg holds the named arguments first and then the positional ones in reverse. With cArgs 3
    // and one named, this takes rgvarg[2] and then rgvarg[1], which restores the order written.
    for (UINT i = params->cArgs; i > named; --i) call.positional.push_back(&params->rgvarg[i - 1]);
    if ((kind & DISPATCH_PROPERTYPUT) != 0 && call.value == nullptr) return DISP_E_PARAMNOTOPTIONAL;

    // Gives members a place to write when the client wants no result. Clearing it afterwards
    // releases any string or object they put there.
    VARIANT ignored;
    VariantInit(&ignored);
    try {
        members_[static_cast<std::size_t>(id - 1)].second(call, result != nullptr ? result : &ignored);
    } catch (const std::exception& e) {
        // Exceptions must not cross the COM boundary, so the text goes into EXCEPINFO, whose
        // strings the client then frees.
        VariantClear(&ignored);
        if (info != nullptr) {
            *info = EXCEPINFO{};
            info->bstrSource = SysAllocString(L"Velvane test automation server");
            info->bstrDescription = SysAllocString(wide(e.what()).c_str());
            info->scode = E_FAIL;
        }
        return DISP_E_EXCEPTION;
    }
    VariantClear(&ignored);
    return S_OK;
}

std::string utf8(const std::wstring& text) { return platform::com::to_utf8(text.data(), text.size()); }
std::wstring wide(const std::string& text) { return platform::com::from_utf8(text); }

// Overwrites `out` without freeing it, so it must not own anything yet. A value of none of these
// kinds leaves it VT_EMPTY.
void put_value(VARIANT* out, const platform::AutomationValue& value) {
    VariantInit(out);
    if (const auto* b = std::get_if<bool>(&value)) {
        out->vt = VT_BOOL;
        out->boolVal = *b ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(*n);
    } else if (const auto* d = std::get_if<double>(&value)) {
        out->vt = VT_R8;
        out->dblVal = *d;
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        const std::wstring w = wide(*s);
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    } else if (const auto* dt = std::get_if<platform::AutomationDateTime>(&value)) {
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(static_cast<int>(dt->date.year()));
        st.wMonth = static_cast<WORD>(static_cast<unsigned>(dt->date.month()));
        st.wDay = static_cast<WORD>(static_cast<unsigned>(dt->date.day()));
        const long long s = dt->time.count();
        // 30630 seconds split into 8 hours, 30 minutes and 30 seconds.
        st.wHour = static_cast<WORD>(s / 3600);
        st.wMinute = static_cast<WORD>(s / 60 % 60);
        st.wSecond = static_cast<WORD>(s % 60);
        out->vt = VT_DATE;
        SystemTimeToVariantTime(&st, &out->date);
    }
}

platform::AutomationValue value_of(const VARIANT* v) {
    VARIANT direct;
    VariantInit(&direct);
    // Clients may pass a reference to a variable. The copy in `direct` has the reference resolved
    // and is cleared at the end, after `out` has taken its own value.
    if ((v->vt & VT_BYREF) != 0 && SUCCEEDED(VariantCopyInd(&direct, const_cast<VARIANT*>(v)))) v = &direct;
    platform::AutomationValue out;
    switch (v->vt) {
        case VT_BOOL: out = v->boolVal != VARIANT_FALSE; break;
        case VT_I2: out = static_cast<std::int64_t>(v->iVal); break;
        case VT_I4: out = static_cast<std::int64_t>(v->lVal); break;
        case VT_R8: out = v->dblVal; break;
        case VT_BSTR: out = utf8(std::wstring(v->bstrVal, SysStringLen(v->bstrVal))); break;
        case VT_DATE: {
            SYSTEMTIME st{};
            VariantTimeToSystemTime(v->date, &st);
            out = platform::AutomationDateTime{
                std::chrono::year_month_day{std::chrono::year{st.wYear}, std::chrono::month{st.wMonth},
                                            std::chrono::day{st.wDay}},
                std::chrono::seconds{st.wHour * 3600L + st.wMinute * 60L + st.wSecond}};
            break;
        }
        default: break;
    }
    VariantClear(&direct);
    return out;
}

// Takes over the reference a new object starts with and adds none. An object that is also kept
// elsewhere would need its own AddRef first.
void put_object(VARIANT* out, Dispatch* owned) {
    VariantInit(out);
    out->vt = VT_DISPATCH;
    out->pdispVal = owned;
}

std::wstring text_of(const VARIANT* v) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(v), 0, VT_BSTR)))
        throw platform::AutomationError("Type mismatch.");
    std::wstring out(converted.bstrVal, SysStringLen(converted.bstrVal));
    VariantClear(&converted);
    return out;
}

// True converts to -1, not 1, so callers reading a flag compare with 0.
long long number_of(const VARIANT* v) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(v), 0, VT_I8)))
        throw platform::AutomationError("Type mismatch.");
    return converted.llVal;
}

}  // namespace velvane::test::server
