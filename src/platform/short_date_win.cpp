/*
 * Reads the user's short-date picture from the registry and returns it as UTF-8. Each attempt asks
 * for the size, fetches the text into a buffer of that size and converts it strictly. Only a value
 * that outgrew its buffer leads to another attempt; other failures, exceptions included, give
 * nothing.
 */
#include "platform/short_date.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>
#include <vector>

namespace velvane::platform {

std::optional<std::string> read_short_date_picture() {
    try {
        const wchar_t* const key = L"Control Panel\\International";
        const wchar_t* const value = L"sShortDate";
        DWORD bytes = 0;
        // The value may change between the two calls; try again when it has grown.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Without a data buffer the call only reports the size in bytes. The flag refuses a
            // value that is not a plain string.
            if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
                return std::nullopt;
            }
            // One element more than reported: "M/d/yyyy" with its null takes 18 bytes, which gives
            // 10 elements.
            std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
            DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
            const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_SZ, nullptr, text.data(), &size);
            if (status == ERROR_MORE_DATA) {
                bytes = size;
                continue;
            }
            if (status != ERROR_SUCCESS) return std::nullopt;
            // Stops at the first null, so neither the terminator nor the spare zeros reach the
            // conversion.
            const int length = static_cast<int>(wcsnlen(text.data(), text.size()));
            if (length == 0) return std::nullopt;
            // The strict flag makes a lone surrogate fail instead of turning into a replacement
            // character.
            const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0,
                                                   nullptr, nullptr);
            if (needed <= 0) return std::nullopt;
            std::string utf8(static_cast<std::size_t>(needed), '\0');
            if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, utf8.data(), needed, nullptr,
                                    nullptr) != needed) {
                return std::nullopt;
            }
            return utf8;
        }
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace velvane::platform
