#pragma once

#include <cstdint>

// Result codes of the media host's automation interface. Every method answers
// one of these; results travel through out-parameters.
using HRESULT = int32_t;
// The host's boolean: VARIANT_TRUE (-1) or VARIANT_FALSE (0).
using VARIANT_BOOL = int16_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr HRESULT S_OK = 0;
// No such object, no current track, no selection, nothing to do.
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// The host is busy (its message filter refuses the call); call again later.
inline constexpr HRESULT RPC_E_SERVERCALL_RETRYLATER = static_cast<HRESULT>(0x8001010Au);
// The host has gone away (quit); every object of it answers this afterwards.
inline constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
// Creation: the host is not installed.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
// Creation: the host is installed but cannot be started (set as unavailable,
// library in use by another process, damaged library file).
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005u);

// The host's own errors.
inline constexpr HRESULT ITUNES_E_USERCANCEL = static_cast<HRESULT>(0xA0040201u);
// The object was deleted (a track or playlist that is no longer there).
inline constexpr HRESULT ITUNES_E_OBJECTDELETED = static_cast<HRESULT>(0xA0040202u);
// The object is locked (being changed by another operation).
inline constexpr HRESULT ITUNES_E_OBJECTLOCKED = static_cast<HRESULT>(0xA0040203u);
// A conversion is already in progress.
inline constexpr HRESULT ITUNES_E_CONVERSIONINPROGRESS = static_cast<HRESULT>(0xA0040204u);

inline constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
