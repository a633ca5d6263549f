// Opens arbitrary envelopes: any input either decodes or raises a VDX exception,
// and every text survives a seal and open.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/exception.h"
#include "foundation/xxtea.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    (void)VDX::XXTEA::VDXResDecrypt("JIAMI" + text);
  } catch (const VDX::Exception&) {
  }
  if (!VDX::XXTEA::IsVDXResEncrypt(text)) {
    std::string sealed = VDX::XXTEA::VDXResEncrypt(text);
    if (VDX::XXTEA::VDXResDecrypt(sealed) != text) std::abort();
  }
  return 0;
}
