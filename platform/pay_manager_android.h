// Purchases on Android: static methods of "com.orbis.glint.GooglePayBridge".
// GetSeverShopConfig stays "{}" without asking Java.
#pragma once
#include "android/java_class.h"
#include "platform/pay_manager.h"

namespace VDX {

// Operations without an override here, among them RestoreProducts, RequestServerShopConfig and
// RepayProcessComplete, do nothing on Android.
class PayManager_Android : public PayManager {
 public:
  static constexpr const char kJavaClass[] = "com.orbis.glint.GooglePayBridge";
  using S = const std::string&;

  // Returns nothing itself; the price text is fetched separately with GetPriceLocalData.
  void LoadProducts(S data) override { java_.CallStatic("getShopMoneyLocal", data); }
  std::string GetPriceLocalData() override { return java_.CallStatic<std::string>("getMoneyLocalData"); }
  void SetPayProcessComplete(S purchaseData, bool subs) override {
    java_.CallStatic("setPayProcessComplete", purchaseData, subs);
  }
  void SetPayListener() override { java_.CallStatic("setPayLisenter"); }
  bool SupportSubs() override { return java_.CallStatic<bool>("supportSubs"); }
  std::string GetPayConfig() override { return java_.CallStatic<std::string>("getPayConfig"); }
  void UseCnServer() override { java_.CallStatic("useCnServer"); }
  void SearchAllProduct() override { java_.CallStatic("searchAllProduct"); }
  using PayManager::Purchase;  // the boolean/float overload stays silent
  void Purchase(S productVO, S isSubs, S price, S currencyCode, S priceUsd, S scene) override {
    // All six arguments are text, so a swapped pair would still compile. The order is the one
    // declared here, with scene last, whereas the boolean/float overload takes scene third.
    java_.CallStatic("purchaseProductWithIndentifier", productVO, isSubs, price, currencyCode, priceUsd, scene);
  }

 private:
  android::JavaClass java_{kJavaClass};
};

}  // namespace VDX
