#pragma once

#include "mediahost/internal.h"

// The host's collections (tracks, playlists, sources, artwork, encoders): a
// list of entries fixed when the collection is handed out, counted from 1,
// each made into its object when asked for.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "mediahost/host_core.h"

namespace mediahost {

// `Interface` is the collection's interface, `Item` the interface of its
// objects, `Entry` what names one of them.
template <class Interface, class Item, class Entry>
class CollectionObject : public Interface {
  public:
    // Makes the object of one entry (S_OK), or answers why not.
    using MakeItem = HRESULT (*)(const std::shared_ptr<HostCore>& core, const Entry& entry,
                                 std::shared_ptr<Item>& item);

    // `lockForItem`: get_Item looks into the library and takes the host's
    // lock; otherwise it needs only the entry.
    CollectionObject(std::shared_ptr<HostCore> core, std::vector<Entry> entries, MakeItem make,
                     bool lockForItem = false)
        : core_(std::move(core)),
          entries_(std::move(entries)),
          make_(make),
          lockForItem_(lockForItem) {}

    HRESULT get_Count(int32_t& count) override {
        HostCore::Call call(*core_, Interface::kInterfaceName, "get_Count", false);
        if (call.failed())
            return call.hr();
        count = static_cast<int32_t>(entries_.size());
        return S_OK;
    }
    HRESULT get_Item(int32_t index, std::shared_ptr<Item>& item) override {
        item.reset();
        HostCore::Call call(*core_, Interface::kInterfaceName, "get_Item", lockForItem_);
        if (call.failed())
            return call.hr();
        if (index < 1 || static_cast<size_t>(index) > entries_.size())
            return E_INVALIDARG;
        return make_(core_, entries_[static_cast<size_t>(index) - 1], item);
    }
    // Fixed when the collection was made: read without the host's lock.
    const std::vector<Entry>& entries() const { return entries_; }

  protected:
    HRESULT queryObject(const char*, std::shared_ptr<IUnknown>& object) override {
        HostCore::Call call(*core_, Interface::kInterfaceName, "QueryInterface", false);
        if (call.failed())
            return call.hr();
        object = this->shared_from_this();
        return S_OK;
    }

    std::shared_ptr<HostCore> core_;
    std::vector<Entry> entries_;

  private:
    MakeItem make_;
    bool lockForItem_;
};

}  // namespace mediahost
