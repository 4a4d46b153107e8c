#pragma once

// The interface compiles only where the build lets a target use it.
#ifndef IZEL_MEDIAHOST_API
#error "the media host's interface: only targets that link izel_mediahost_api may include it"
#endif

// Result codes of the media host's automation interface. Every method answers
// one of these; results travel through out-parameters. The common Windows
// codes (S_OK, E_FAIL, busy, disconnected, creation failures) are the
// platform's; RPC_E_SERVERCALL_RETRYLATER means the host is busy, and
// CO_E_SERVER_EXEC_FAILURE at creation that the host is set as unavailable,
// its library is in use by another process, or its library file is damaged.

#include "platform/hresult.h"

// A change that cannot be written and will not be by trying again: the disk
// is full, resp. the file is read-only or not the host's to write.
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);

// The host's own errors.
inline constexpr HRESULT ITUNES_E_USERCANCEL = static_cast<HRESULT>(0xA0040201u);
// The object was deleted (a track or playlist that is no longer there).
inline constexpr HRESULT ITUNES_E_OBJECTDELETED = static_cast<HRESULT>(0xA0040202u);
// The object is locked (being changed by another operation).
inline constexpr HRESULT ITUNES_E_OBJECTLOCKED = static_cast<HRESULT>(0xA0040203u);
// A conversion is already in progress.
inline constexpr HRESULT ITUNES_E_CONVERSIONINPROGRESS = static_cast<HRESULT>(0xA0040204u);
