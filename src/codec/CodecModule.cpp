// The entry of the module velmora-codec: the program finds the decoder here by name
// (codec::EntryName) and loads libavcodec only with it.

#include "codec/CodecEntry.h"
#include "codec/LibraryDecoder.h"

#include <new>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) void
velmora_decode_sound(std::span<const uint8_t> wave, const std::string& context,
                     codec::DecodeResult& result)
{
    static_assert(std::is_same_v<decltype(&velmora_decode_sound), codec::DecodeEntry>);
    try {
        result.sound = codec::decodeSound(wave, context);
        result.decoded = true;
    } catch (const acs::Error& error) {
        result.error = error.code();
        result.message = error.what();
    } catch (const std::bad_alloc&) {
        result.error = acs::ErrorCode::LimitExceeded;
        result.message = context + ": out of memory while decoding";
    }
}
