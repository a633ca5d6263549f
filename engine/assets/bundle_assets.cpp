/*
 * Implements sprite atlases, which look up sprites by name, and audio clips, which keep their file
 * bytes and read channel count, frequency and length from a WAV header. Both release what they
 * hold when destroyed.
 */
#include "engine/assets/bundle_assets.h"

#include <cstring>

namespace engine {

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : it->second;
}

std::vector<std::string> SpriteAtlas::GetSpriteNames() const {
  std::vector<std::string> out;
  for (const auto& [n, s] : sprites_) out.push_back(n);
  return out;
}

void SpriteAtlas::OnDestroyNow() {
  sprites_.clear();
  texture_.reset();
  Object::OnDestroyNow();
}

namespace {
std::uint32_t Le32(const std::uint8_t* p) {
  // Each byte is widened before shifting, as a high byte of 0x80 or more would not fit a signed
  // int. 44 AC 00 00 reads as 44100.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
}  // namespace

void AudioClip::SetData(std::vector<std::uint8_t> bytes) {
  data_ = std::move(bytes);
  // Cleared first, so values from earlier data don't survive when the new bytes aren't WAV. The
  // bytes are kept either way.
  channels_ = frequency_ = samples_ = 0;
  const std::uint8_t* p = data_.data();
  std::size_t n = data_.size();
  if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return;
  // Walk the chunks for "fmt " and "data"; anything malformed leaves the fields 0.
  int bitsPerSample = 0;
  std::size_t pos = 12;
  while (pos + 8 <= n) {
    std::uint32_t size = Le32(p + pos + 4);
    const std::uint8_t* body = p + pos + 8;
    // The loop condition guarantees pos + 8 <= n, so this subtraction can't wrap; a chunk claiming
    // more than remains ends the walk.
    if (size > n - pos - 8) break;
    if (std::memcmp(p + pos, "fmt ", 4) == 0 && size >= 16) {
      channels_ = Le16(body + 2);
      frequency_ = static_cast<int>(Le32(body + 4));
      bitsPerSample = Le16(body + 14);
    } else if (std::memcmp(p + pos, "data", 4) == 0 && channels_ > 0 && bitsPerSample >= 8) {
      // Counts samples per channel: 176400 bytes of 16-bit stereo give 176400 / (2 * 2) = 44100.
      // It needs "fmt " to come before "data".
      samples_ = static_cast<int>(size / (static_cast<std::uint32_t>(channels_) * (bitsPerSample / 8)));
    }
    // RIFF pads chunks to an even length, so a 5-byte body advances by 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
}

void AudioClip::OnDestroyNow() {
  data_.clear();
  data_.shrink_to_fit();
  Object::OnDestroyNow();
}

}  // namespace engine
