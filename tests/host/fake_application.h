/*
 * Every method of the application interface is answered through the fault hook that hostFaults()
 * returns, so a test can arm a failure on any single call by interface and method name and watch
 * how the call layer retries it. No override builds a real object. Out-parameters are left as the
 * caller passed them, except the version, the compatibility flag and the advise cookie, which get
 * fixed values first.
 */
#pragma once

// A stand-in for the application object that answers every call through the
// media host's fault hook (S_OK unless a fault is armed), for the call-layer
// retry tests only; everything else is tested against the real media host.

#include "mediahost/api/host.h"
#include "mediahost/api/itunes.h"

class FakeApplication : public IiTunes {
  public:
    // Each override ignores its arguments and returns what hit gives for its own method name, so
    // after S_OK a pointer out-parameter still holds whatever the caller put there.
    HRESULT Quit() override { return hit("Quit"); }
    HRESULT get_Encoders(std::shared_ptr<IITEncoderCollection>&) override {
        return hit("get_Encoders");
    }
    HRESULT get_CurrentEncoder(std::shared_ptr<IITEncoder>&) override {
        return hit("get_CurrentEncoder");
    }
    HRESULT put_CurrentEncoder(const std::shared_ptr<IITEncoder>&) override {
        return hit("put_CurrentEncoder");
    }
    HRESULT get_LibraryPlaylist(std::shared_ptr<IITLibraryPlaylist>&) override {
        return hit("get_LibraryPlaylist");
    }
    HRESULT get_LibrarySource(std::shared_ptr<IITSource>&) override {
        return hit("get_LibrarySource");
    }
    HRESULT get_Sources(std::shared_ptr<IITSourceCollection>&) override {
        return hit("get_Sources");
    }
    HRESULT get_SelectedTracks(std::shared_ptr<IITTrackCollection>&) override {
        return hit("get_SelectedTracks");
    }
    HRESULT GetITObjectByID(int32_t, int32_t, int32_t, int32_t,
                            std::shared_ptr<IITObject>&) override {
        return hit("GetITObjectByID");
    }
    HRESULT CreatePlaylist(const std::string&, std::shared_ptr<IITPlaylist>&) override {
        return hit("CreatePlaylist");
    }
    HRESULT CreateFolder(const std::string&, std::shared_ptr<IITPlaylist>&) override {
        return hit("CreateFolder");
    }
    HRESULT ConvertFile2(const std::string&, std::shared_ptr<IITConvertOperationStatus>&) override {
        return hit("ConvertFile2");
    }
    HRESULT ConvertTrack2(const std::shared_ptr<IITTrack>&,
                          std::shared_ptr<IITConvertOperationStatus>&) override {
        return hit("ConvertTrack2");
    }
    HRESULT PlayFile(const std::string&) override { return hit("PlayFile"); }
    HRESULT Play() override { return hit("Play"); }
    HRESULT Pause() override { return hit("Pause"); }
    HRESULT Stop() override { return hit("Stop"); }
    HRESULT get_PlayerState(ITPlayerState&) override { return hit("get_PlayerState"); }
    HRESULT get_PlayerPosition(int32_t&) override { return hit("get_PlayerPosition"); }
    HRESULT put_PlayerPosition(int32_t) override { return hit("put_PlayerPosition"); }
    HRESULT get_SoundVolume(int32_t&) override { return hit("get_SoundVolume"); }
    HRESULT put_SoundVolume(int32_t) override { return hit("put_SoundVolume"); }
    HRESULT get_CurrentTrack(std::shared_ptr<IITTrack>&) override {
        return hit("get_CurrentTrack");
    }
    // The version is written before the hook is asked, so the caller sees "1.5" even when an armed
    // fault makes the call fail.
    HRESULT get_Version(std::string& version) override {
        version = "1.5";
        return hit("get_Version");
    }
    // As with the version, compatible is set to VARIANT_TRUE before the hook decides the result,
    // so a failed call still leaves it true.
    HRESULT CheckVersion(int32_t, int32_t, VARIANT_BOOL& compatible) override {
        compatible = VARIANT_TRUE;
        return hit("CheckVersion");
    }
    // Any sink gets cookie 1, and Unadvise below accepts any cookie, so several advises cannot be
    // told apart.
    HRESULT Advise(const std::shared_ptr<IEventSink>&, uint32_t& cookie) override {
        cookie = 1;
        return hit("Advise");
    }
    HRESULT Unadvise(uint32_t) override { return hit("Unadvise"); }

  protected:
    // Every interface query, whatever name is asked for, returns this same object with S_OK and
    // never goes through the fault hook, so queries cannot be made to fail; shared_from_this
    // requires the fake to be owned by a std::shared_ptr when it is queried.
    HRESULT queryObject(const char*, std::shared_ptr<IUnknown>& object) override {
        object = shared_from_this();
        return S_OK;
    }

  private:
    // Reports the call as the pair "IiTunes" and the method name, the same pair a test uses to arm
    // a fault, and passes the hook's answer back unchanged.
    static HRESULT hit(const char* method) { return hostFaults().check("IiTunes", method); }
};
