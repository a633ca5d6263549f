#!/usr/bin/env python3
"""Writes the Java doubles of the Android host layer's seven classes.

Every static method records "Class.method(arg|arg)" in Calls and returns the
answer the test scripted for "Class.method" (Calls.answer), or a fixed one. A
scripted answer "!throw" makes the method throw. Run by the build into the
build tree; the list below is the host layer's contract.
"""
import os
import sys

S, I, Z, J, V = "String", "int", "boolean", "long", "void"

CLASSES = {
    "NativeManager": [
        ("getAppPackageName", S, []), ("getAppName", S, []), ("getVersionCode", I, []),
        ("getVersionName", S, []), ("getDeviceID", S, []), ("getOpenUDID", S, []),
        ("getTouristID", S, []), ("sendMail", V, [S, S, S]), ("openURL", V, [S]),
        ("getSysLanguage", S, []), ("getAppInstallTime", S, []), ("getAppChannel", S, []),
        ("getDeviceModel", S, []), ("getDeviceOSVersion", S, []), ("getNetworkCountryIso", S, []),
        ("showFirebaseADPN", V, []), ("copyClipboardByText", V, [S]), ("vibrate", V, [I]),
        ("joinQQGroup", Z, [S]), ("getInternetConnectionStatus", I, []), ("reportCrash", V, [S]),
        ("setCrashUserId", V, [S]), ("setCrashString", V, [S, S]), ("setCrashBool", V, [S, Z]),
        ("testCrash", V, []), ("getDisplayMargin", S, []), ("removeLaunch", V, []),
        ("getROMAvailableSize", J, []), ("naiteReView", V, []), ("isUpLevel21", Z, []),
        ("getWinSizeWidth", I, []), ("getWinSizeHeigth", I, []), ("openPassCheckSupport", Z, []),
        ("openPassStartSignIn", V, []), ("openPassSignOut", V, []), ("openPassGetEmail", S, []),
    ],
    "AdsBridge": [
        ("start", V, []), ("startWithParameter", V, [S]), ("getConfigConstant", S, []),
        ("isRewardVideoReady", Z, []), ("showRewardVideo", V, [S]),
        ("showRewardVideoWithAdScene", V, [S]), ("showInterstitialADWithAdScene", V, [S]),
        ("useCNServer", V, []), ("isInterstitialReady", Z, []), ("showInterstitialAD", V, []),
        ("showOpenAdWithAdScene", V, [S]), ("isBannerReady", Z, []), ("showBottomADBannar", V, [S]),
        ("hiddenBottomADBannar", V, []), ("isNativeBannerReady", Z, []), ("showNativeADBannar", V, [S]),
        ("hiddenNativeADBannar", V, []), ("hiddenAllAds", V, []), ("showInGameAD", V, [S]),
        ("hiddenInGameAD", V, []), ("isInGameADready", Z, []), ("setPersonalizedAds", V, [Z]),
        ("adControlerStart", V, [S]), ("isShowForm", Z, []), ("showForm", V, []), ("resetForm", V, []),
        ("isReadyAudio", Z, []), ("onResumeAudio", V, []), ("onPauseAudio", V, []),
        ("showAdAudio", V, [I, I]), ("showAdAudioNew", V, [I, I, S]), ("closeAdAudio", V, []),
        ("isRewardReadyAudio", Z, []), ("showRewardAdAudio", V, [I, I, S]), ("closeRewardAdAudio", V, []),
    ],
    "AnalyticsBridge": [
        ("setAccount", V, [S]), ("onEvent", V, [S, S]), ("setUserProperties", V, [S]),
        ("setOnceProperty", V, [S, S]), ("setAddedProperty", V, [S, I]), ("sendFirebaseEvent", V, [S, S]),
        ("sendAdjustEventWithName", V, [S]), ("sendAdjustEventWithToken", V, [S]),
        ("setFirebaseUserProperty", V, [S, S]), ("sendAppsFlyerEvent", V, [S, S]),
        ("sendFacebookEvent", V, [S, S]), ("logPurchaseEvent", V, [S, S, S]), ("setOnceProperties", V, [S]),
        ("sendAdSenseShow", V, [S]), ("sendAdSenseButtonShow", V, [S, S]),
        ("sendAdSenseButtonClick", V, [S, S]), ("sendAdSenseShowAd", V, [S, S]),
        ("sendAdSenseRewarded", V, [S, S]), ("levelCompleted", V, [S]), ("useItem", V, [S]),
        ("taskCompleted", V, [S]), ("revived", V, [S]), ("activityCompleted", V, [I]),
        ("setTDPublicEventProperties", V, [S]), ("clearTDPublicEventProperty", V, [S]),
        ("clearTDPublicEventProperties", V, []), ("sendEvent", V, [S, S]),
    ],
    "GooglePayBridge": [
        ("getShopMoneyLocal", V, [S]), ("getMoneyLocalData", S, []), ("setPayProcessComplete", V, [S, Z]),
        ("setPayLisenter", V, []), ("supportSubs", Z, []), ("getPayConfig", S, []), ("useCnServer", V, []),
        ("searchAllProduct", V, []), ("purchaseProductWithIndentifier", V, [S, S, S, S, S, S]),
    ],
    "Notification": [
        ("setPushStatus", V, [Z]), ("getPushStatus", Z, []), ("getPushOpenValue", S, []),
        ("setNotice", V, [S, S]), ("closeNotic", V, [S]),
    ],
    "FirebaseNotification": [("subscribeToTopic", V, [S, S]), ("unsubscribeFromTopic", V, [S])],
    "FacebookManager": [("loginFacebook", V, [S, S])],
}

RETURN = {S: "return Calls.text(key);", I: "return Integer.parseInt(Calls.answer(key, \"0\"));",
          J: "return Long.parseLong(Calls.answer(key, \"0\"));",
          Z: "return Boolean.parseBoolean(Calls.answer(key, \"false\"));", V: ""}

CALLS = '''package com.orbis.glint;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/** What the doubles received and what they answer, scripted by the native tests. */
public final class Calls {
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, String> answers = new HashMap<>();

    private Calls() {}

    static synchronized void record(String key, String args) {
        calls.add(key + "(" + args + ")");
        if ("!throw".equals(answers.get(key))) throw new IllegalStateException("double refused " + key);
        if ("!answer".equals(answers.get(key))) {
            // The outcome of an ad or a login comes later, from a thread of the layer.
            final String text = answers.getOrDefault(key + "#message", "");
            Thread t = new Thread(() -> vdx.engine.EngineMessenger.sendMessage("SDKMessenger", "CallLuaMsg", text));
            t.start();
        }
    }
    static synchronized String answer(String key, String fallback) { return answers.getOrDefault(key, fallback); }
    static synchronized String text(String key) {
        String a = answers.get(key);
        return a == null || a.startsWith("!") ? (a == null ? "" : null) : a;
    }

    public static synchronized void set(String key, String value) { answers.put(key, value); }
    public static synchronized String last() { return calls.isEmpty() ? "" : calls.get(calls.size() - 1); }
    public static synchronized int count() { return calls.size(); }
    public static synchronized String all() { return String.join("\\n", calls); }
    public static synchronized void clear() { calls.clear(); answers.clear(); }
}
'''


def java_class(name, methods):
    lines = ["package com.orbis.glint;", "", f"/** Double of the host layer's {name}. */",
             f"public final class {name} {{", f"    private {name}() {{}}", ""]
    for method, ret, params in methods:
        args = ", ".join(f"{t} a{i}" for i, t in enumerate(params))
        joined = ' + "|" + '.join(f"a{i}" for i in range(len(params))) or '""'
        body = f'String key = "{name}.{method}"; Calls.record(key, "" + {joined}); {RETURN[ret]}'
        lines.append(f"    public static {ret} {method}({args}) {{ {body} }}")
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    out = os.path.join(sys.argv[1], "com", "orbis", "glint")
    os.makedirs(out, exist_ok=True)
    files = {"Calls.java": CALLS}
    for name, methods in CLASSES.items():
        files[name + ".java"] = java_class(name, methods)
    for file, text in files.items():
        path = os.path.join(out, file)
        old = open(path).read() if os.path.exists(path) else None
        if old != text:
            with open(path, "w") as f:
                f.write(text)


if __name__ == "__main__":
    main()
