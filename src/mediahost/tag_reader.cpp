// Tag reading with TagLib: the common fields through TagLib's generic tag,
// the rest (artwork, rating, sort fields, show, ...) from each format's own
// frames and items.

#include "mediahost/tag_reader.h"
#include "mediahost/host_paths.h"

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Every text leaving this reader passes through here; the true argument asks TagLib for UTF-8
// rather than Latin-1.
std::string utf8(const TagLib::String& s) {
    return s.to8Bit(true);
}

// The length comes from size(), so embedded zero bytes in picture data are kept.
std::string bytes(const TagLib::ByteVector& v) {
    return std::string(v.data(), v.size());
}

// "3/12" or "3" into number and count; leaves both as they are when empty.
void splitPair(const std::string& text, int& number, int& count) {
    // Empty text leaves both outputs alone so earlier values survive, but any other text always
    // replaces number: "3/12" gives 3 and 12, "7" gives 7 and leaves count, and text atoi cannot
    // read gives 0. Negative values are raised to 0.
    if (text.empty())
        return;
    number = std::max(0, std::atoi(text.c_str()));
    const size_t slash = text.find('/');
    if (slash != std::string::npos)
        count = std::max(0, std::atoi(text.c_str() + slash + 1));
}

// Only these four spellings count as true; "yes" or "2" read as false.
bool isTrue(const std::string& text) {
    return text == "1" || text == "true" || text == "TRUE" || text == "True";
}

// The format comes from the bytes themselves: a MIME type or MP4 format
// that names an image the bytes are not is not believed.
void addArtwork(TagDetails& d, std::string data, const std::string& description) {
    // Empty pictures are dropped, so every entry in artwork has bytes; entries keep the order the
    // readers add them.
    if (data.empty())
        return;
    TagArtwork art;
    art.format = artworkFormatOf(data);
    art.data = std::move(data);
    art.description = description;
    d.artwork.push_back(std::move(art));
}

// POPM's 0 to 255 in the five steps players use, as 0 to 100.
int ratingFromPopularimeter(int value) {
    // Bands: 1 to 31 give 20, 32 to 95 give 40, 96 to 159 give 60, 160 to 223 give 80, and 224 up
    // give 100. So 128 maps to 60, and a stored 0 becomes rating 0, not -1.
    if (value <= 0)
        return 0;
    if (value < 32)
        return 20;
    if (value < 96)
        return 40;
    if (value < 160)
        return 60;
    if (value < 224)
        return 80;
    return 100;
}

// Fields TagLib offers under the same name for every format.
void readProperties(const TagLib::PropertyMap& props, TagDetails& d) {
    // The first value of a key, or empty when the key is absent or holds no values.
    auto first = [&](const char* key) {
        auto it = props.find(key);
        return it == props.end() || it->second.isEmpty() ? std::string() : utf8(it->second.front());
    };
    // Keys are tried in order, and only while the field is still empty. A value a format reader
    // set before this pass is kept, and an earlier key wins over a later one.
    auto fill = [&](std::string& field, std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            if (!field.empty())
                return;
            field = first(key);
        }
    };
    fill(d.albumArtist, {"ALBUMARTIST", "ALBUM ARTIST"});
    fill(d.composer, {"COMPOSER"});
    fill(d.grouping, {"GROUPING", "CONTENTGROUP"});
    fill(d.lyrics, {"LYRICS", "UNSYNCEDLYRICS"});
    fill(d.sortName, {"TITLESORT"});
    fill(d.sortArtist, {"ARTISTSORT"});
    fill(d.sortAlbum, {"ALBUMSORT"});
    fill(d.sortAlbumArtist, {"ALBUMARTISTSORT"});
    fill(d.sortComposer, {"COMPOSERSORT"});
    fill(d.sortShow, {"SHOWSORT"});
    fill(d.show, {"TVSHOW", "SHOW"});
    fill(d.description, {"PODCASTDESC", "DESCRIPTION"});
    fill(d.category, {"PODCASTCATEGORY", "CATEGORY"});
    // Unlike fill, these overwrite the number whenever the key has text, so TRACKNUMBER replaces
    // what the generic tag or the MP4 reader set.
    splitPair(first("TRACKNUMBER"), d.trackNumber, d.trackCount);
    splitPair(first("DISCNUMBER"), d.discNumber, d.discCount);
    // Totals only count when the pair gave no count: "5" with TRACKTOTAL "9" ends as 5 of 9.
    if (d.trackCount == 0)
        d.trackCount = std::max(0, std::atoi(first("TRACKTOTAL").c_str()));
    if (d.discCount == 0)
        d.discCount = std::max(0, std::atoi(first("DISCTOTAL").c_str()));
    if (d.bpm == 0)
        d.bpm = std::max(0, std::atoi(first("BPM").c_str()));
    // Compilation is only ever turned on here, never off.
    d.compilation = d.compilation || isTrue(first("COMPILATION"));
}

void readId3v2(TagLib::ID3v2::Tag* tag, TagDetails& d) {
    if (tag == nullptr)
        return;
    // Frames are looked up by ID, and only the first frame of an ID is read for text.
    const auto& frames = tag->frameListMap();
    auto text = [&](const char* id) {
        auto it = frames.find(id);
        return it == frames.end() || it->second.isEmpty() ? std::string()
                                                          : utf8(it->second.front()->toString());
    };
    // This runs before readProperties, so these frame values take precedence over the common
    // property keys; GRP1 is tried before TIT1.
    if (d.grouping.empty())
        d.grouping = text("GRP1");
    if (d.grouping.empty())
        d.grouping = text("TIT1");
    if (d.sortAlbumArtist.empty())
        d.sortAlbumArtist = text("TSO2");
    if (d.sortComposer.empty())
        d.sortComposer = text("TSOC");
    if (d.description.empty())
        d.description = text("TDES");
    if (d.category.empty())
        d.category = text("TCAT");
    d.compilation = d.compilation || isTrue(text("TCMP"));
    // The first USLT frame counts only if it really is a lyrics frame.
    if (d.lyrics.empty()) {
        auto it = frames.find("USLT");
        if (it != frames.end() && !it->second.isEmpty())
            if (auto* uslt =
                    dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(it->second.front()))
                d.lyrics = utf8(uslt->text());
    }
    // Only the first POPM frame is read; its 0 to 255 value becomes the 0 to 100 rating.
    auto popm = frames.find("POPM");
    if (popm != frames.end() && !popm->second.isEmpty())
        if (auto* p = dynamic_cast<TagLib::ID3v2::PopularimeterFrame*>(popm->second.front()))
            d.rating = ratingFromPopularimeter(p->rating());
    // Every APIC frame becomes artwork, in frame order, each with its own description.
    auto apic = frames.find("APIC");
    if (apic != frames.end())
        for (TagLib::ID3v2::Frame* frame : apic->second)
            if (auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
                addArtwork(d, bytes(pic->picture()), utf8(pic->description()));
}

void readMp4(TagLib::MP4::Tag* tag, TagDetails& d) {
    if (tag == nullptr)
        return;
    // An absent item, or one holding no strings, gives empty text.
    auto text = [&](const char* key) {
        if (!tag->contains(key))
            return std::string();
        const TagLib::StringList list = tag->item(key).toStringList();
        return list.isEmpty() ? std::string() : utf8(list.front());
    };
    auto fill = [&](std::string& field, const char* key) {
        if (field.empty())
            field = text(key);
    };
    // fill sets only a field that is still empty, so these atoms win over the common property keys
    // read afterwards.
    fill(d.albumArtist, "aART");
    fill(d.composer, "\251wrt");
    fill(d.grouping, "\251grp");
    fill(d.lyrics, "\251lyr");
    fill(d.sortName, "sonm");
    fill(d.sortArtist, "soar");
    fill(d.sortAlbum, "soal");
    fill(d.sortAlbumArtist, "soaa");
    fill(d.sortComposer, "soco");
    fill(d.sortShow, "sosn");
    fill(d.show, "tvsh");
    fill(d.description, "desc");
    fill(d.category, "catg");
    // The trkn and disk pairs overwrite what the generic tag set; negative parts become 0.
    if (tag->contains("trkn")) {
        const auto pair = tag->item("trkn").toIntPair();
        d.trackNumber = std::max(0, pair.first);
        d.trackCount = std::max(0, pair.second);
    }
    if (tag->contains("disk")) {
        const auto pair = tag->item("disk").toIntPair();
        d.discNumber = std::max(0, pair.first);
        d.discCount = std::max(0, pair.second);
    }
    if (tag->contains("tmpo"))
        d.bpm = std::max(0, tag->item("tmpo").toInt());
    // Compilation is assigned from cpil directly rather than OR-ed.
    if (tag->contains("cpil"))
        d.compilation = tag->item("cpil").toBool();
    // The rating is read as text when the item holds strings, else as an integer, so text "80"
    // gives 80. Either way it is clamped to 0 to 100.
    if (tag->contains("rate")) {
        const TagLib::MP4::Item item = tag->item("rate");
        const std::string t =
            utf8(item.toStringList().isEmpty() ? TagLib::String() : item.toStringList().front());
        const int value = t.empty() ? item.toInt() : std::atoi(t.c_str());
        d.rating = std::clamp(value, 0, 100);
    }
    // Cover atoms carry no description, so each gets an empty one; the format comes from the
    // bytes.
    if (tag->contains("covr")) {
        for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList())
            addArtwork(d, bytes(art.data()), "");
    }
}

void readFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures, TagDetails& d) {
    // Null entries in the list are skipped.
    for (TagLib::FLAC::Picture* pic : pictures)
        if (pic != nullptr)
            addArtwork(d, bytes(pic->data()), utf8(pic->description()));
}

void readAsf(TagLib::ASF::Tag* tag, TagDetails& d) {
    if (tag == nullptr)
        return;
    // Only WM/Picture attributes are read, and only pictures that report themselves valid are
    // added.
    const auto& map = tag->attributeListMap();
    auto it = map.find("WM/Picture");
    if (it == map.end())
        return;
    for (const TagLib::ASF::Attribute& attribute : it->second) {
        const TagLib::ASF::Picture pic = attribute.toPicture();
        if (pic.isValid())
            addArtwork(d, bytes(pic.picture()), utf8(pic.description()));
    }
}

}  // namespace

int artworkFormatOf(const std::string& data) {
    // The bytes are compared as unsigned so values above 127 match. Each size test comes first, so
    // short data is never read past its end.
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    if (data.size() >= 3 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff)
        return ARTWORK_JPEG;
    if (data.size() >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return ARTWORK_PNG;
    // BMP needs the two letters and at least 14 bytes in all.
    if (data.size() >= 14 && p[0] == 'B' && p[1] == 'M')
        return ARTWORK_BMP;
    return ARTWORK_UNKNOWN;
}

bool readTagDetails(const std::string& path, TagDetails& details, std::string& why) {
    // Reset first so nothing from an earlier call survives, even when this returns false.
    details = TagDetails{};
    // On refusal, why keeps the reason isMediaFile gave.
    if (!mediahost::isMediaFile(path, why))
        return false;
    // The false argument skips audio properties: only the tags are needed here.
    TagLib::FileRef ref(path.c_str(), false);
    if (ref.isNull() || ref.file() == nullptr || !ref.file()->isValid()) {
        why = "not a tagged audio file that can be read: " + path;
        return false;
    }
    // The generic tag goes first, so later format readers and properties may overwrite fields such
    // as trackNumber.
    if (TagLib::Tag* tag = ref.tag()) {
        details.name = utf8(tag->title());
        details.artist = utf8(tag->artist());
        details.album = utf8(tag->album());
        details.genre = utf8(tag->genre());
        details.comment = utf8(tag->comment());
        // Year is capped at 9999 and track at 65535 before narrowing to int.
        details.year = static_cast<int>(std::min(tag->year(), 9999u));
        details.trackNumber = static_cast<int>(std::min(tag->track(), 65535u));
    }
    TagLib::File* file = ref.file();
    // At most one branch runs: the first dynamic_cast that matches the file's type.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        // false asks TagLib not to create a missing ID3v2 tag, so readId3v2 gets null and returns.
        readId3v2(mpeg->ID3v2Tag(false), details);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        readMp4(mp4->tag(), details);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        readFlacPictures(flac->pictureList(), details);
        // FLAC's own pictures come before any ID3v2 pictures in artwork.
        readId3v2(flac->ID3v2Tag(false), details);
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        if (wav->hasID3v2Tag())
            readId3v2(wav->ID3v2Tag(), details);
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
        if (aiff->hasID3v2Tag())
            readId3v2(aiff->tag(), details);
    } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) {
        readAsf(asf->tag(), details);
    } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(ref.tag())) {
        readFlacPictures(xiph->pictureList(), details);
    }
    // The property pass comes last and fills only what is still empty, apart from the track and
    // disc numbers.
    readProperties(file->properties(), details);
    return true;
}

bool readTagAudio(const std::string& path, TagAudio& audio) {
    audio = TagAudio{};
    // Audio properties are read with average accuracy; the tags are not used.
    TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
    // A null reference or missing properties answers false, with audio left zeroed.
    const TagLib::AudioProperties* props = ref.isNull() ? nullptr : ref.audioProperties();
    if (props == nullptr)
        return false;
    audio.durationMs = props->lengthInMilliseconds();
    audio.bitRate = props->bitrate();
    audio.sampleRate = props->sampleRate();
    audio.channels = props->channels();
    return true;
}
