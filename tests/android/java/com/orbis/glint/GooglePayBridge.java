package com.orbis.glint;

/** Double of the billing bridge: answers a purchase later, from a thread of its own. */
public final class GooglePayBridge {
    private GooglePayBridge() {}

    public static void purchase(final String sku, final int answers) {
        CallLog.add("purchase(" + sku + ")");
        Thread t = new Thread(() -> {
            for (int i = 0; i < answers; i++) {
                vdx.engine.EngineMessenger.sendMessage("SDKMessenger", "CallLuaMsg",
                        "onPurchase('" + sku + "', " + i + ")");
            }
        }, "billing-answer");
        t.start();
    }
}
