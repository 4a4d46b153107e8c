#pragma once

// The four ids of a host object, and the few steps every client of the
// interface takes with them: reading an object's ids, finding the object
// again by its ids, and walking a collection. Header only; the helpers are
// templates over the interface classes so that this header needs none of
// them (itunes.h includes it for ITObjectIDs).

#include <cstdint>
#include <memory>
#include <vector>

#include "mediahost/api/hresult.h"

class IITObject;

// Source, playlist, track and database id of one object, as GetITObjectIDs
// gives them and GetITObjectByID takes them. A source has (source, 0, 0, 0),
// a playlist (source, playlist, 0, 0), a track reached through a playlist all
// four.
struct ITObjectIDs {
    int32_t sourceID = 0, playlistID = 0, trackID = 0, databaseID = 0;
    bool operator==(const ITObjectIDs&) const = default;
};

// GetITObjectIDs of a source, playlist or track into `ids`.
template <class Object>
HRESULT objectIdsOf(Object& object, ITObjectIDs& ids) {
    return object.GetITObjectIDs(ids.sourceID, ids.playlistID, ids.trackID, ids.databaseID);
}

// The same as a value: all zero when the host refuses.
template <class Object>
ITObjectIDs objectIdsOf(Object& object) {
    ITObjectIDs ids;
    if (objectIdsOf(object, ids) != S_OK)
        return ITObjectIDs{};
    return ids;
}

// GetITObjectByID with one value.
template <class App, class Object>
HRESULT objectByIds(App& app, const ITObjectIDs& ids, std::shared_ptr<Object>& object) {
    return app.GetITObjectByID(ids.sourceID, ids.playlistID, ids.trackID, ids.databaseID, object);
}

// The object with those ids as the interface `Wanted` (a playlist, a track);
// null when it no longer exists or is of another kind.
template <class Wanted, class App, class Object = IITObject>
std::shared_ptr<Wanted> objectByIdsAs(App& app, const ITObjectIDs& ids) {
    std::shared_ptr<Object> object;
    std::shared_ptr<Wanted> wanted;
    if (objectByIds(app, ids, object) != S_OK || !object || object->QueryInterface(wanted) != S_OK)
        return nullptr;
    return wanted;
}

// Every item of a collection (null: none), from 1 to its count, in its
// order. Items the host refuses are left out.
template <class Collection, class Item = typename Collection::Item>
std::vector<std::shared_ptr<Item>> itemsOf(const std::shared_ptr<Collection>& collection) {
    std::vector<std::shared_ptr<Item>> out;
    int32_t count = 0;
    if (!collection || collection->get_Count(count) != S_OK)
        return out;
    out.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<Item> item;
        if (collection->get_Item(i, item) == S_OK && item)
            out.push_back(std::move(item));
    }
    return out;
}
