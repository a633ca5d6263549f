// In-app purchases. The base class holds the defaults of the editor, desktop and
// iOS; PayManager_Android forwards to "com.orbis.glint.GooglePayBridge". No call
// returns a purchase's outcome: it comes back through "SDKMessenger".
#pragma once
#include <string>

namespace VDX {

class PayManager {
 public:
  virtual ~PayManager() = default;

  virtual std::string GetSeverShopConfig() { return "{}"; }
  virtual void RequestServerShopConfig() {}
  virtual void LoadProducts(const std::string& data) { (void)data; }
  // This overload reaches no store anywhere; the all-text one does.
  virtual void Purchase(const std::string& productVO, bool isSubs, const std::string& scene,
                        const std::string& curencyCode, float price, float priceUsd) {
    (void)productVO, (void)isSubs, (void)scene, (void)curencyCode, (void)price, (void)priceUsd;
  }
  virtual std::string GetPriceLocalData() { return "{}"; }
  virtual void SetPayProcessComplete(const std::string& purchaseData, bool subs) { (void)purchaseData, (void)subs; }
  virtual void RepayProcessComplete() {}
  virtual void SetPayListener() {}
  virtual void RestoreProducts() {}
  virtual bool SupportSubs() { return false; }
  virtual std::string GetPayConfig() { return {}; }
  virtual void UseCnServer() {}
  virtual void SearchAllProduct() {}
  virtual void Purchase(const std::string& productVO, const std::string& isSubs, const std::string& price,
                        const std::string& currencyCode, const std::string& priceUsd, const std::string& scene) {
    (void)productVO, (void)isSubs, (void)price, (void)currencyCode, (void)priceUsd, (void)scene;
  }
};

class PayManager_iOS : public PayManager {};

}  // namespace VDX
