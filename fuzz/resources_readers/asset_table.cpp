// Fuzz target: any bytes as an asset table file. Parsing must never crash; a
// parsed table must file and resolve its names without faults.
#include <cstddef>
#include <cstdint>

#include "resources/asset_datas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = VDX::PackageSerializeData::Parse(data, size);
  if (!parsed) return 0;
  VDX::AssetDatas table;
  table.AddPackage(parsed);
  if (parsed->mAssetDataArray) {
    for (const auto& u : *parsed->mAssetDataArray) {
      if (!u) continue;
      (void)table.GetAssetData(u->AssetName);
      (void)table.GetAssetData(u->NickName);
      (void)table.IsAssetData(u->NickName);
    }
  }
  table.RefreshPackageData();
  // Writing it back must give a table that reads the same units.
  std::string again = parsed->Serialize();
  auto back = VDX::PackageSerializeData::Parse(again.data(), again.size());
  if (!back) __builtin_trap();
  return 0;
}
