package com.orbis.glint;

/** Double of the host layer's native services: fixed answers, calls recorded. */
public final class NativeManager {
    private NativeManager() {}

    public static String getAppPackageName() { CallLog.add("getAppPackageName"); return "com.orbis.glint.test"; }
    public static String getAppName() { return null; }  // a null String reads as empty
    public static int getVersionCode() { CallLog.add("getVersionCode"); return 317; }
    public static String getVersionName() { return "3.1.7"; }
    public static String getTouristID() { return "tourist-\u4e2d\u6587-\ud83c\udccf"; }
    public static long getROMAvailableSize() { return 8_589_934_592L; }  // above 32 bits on purpose
    public static boolean isUpLevel21() { return false; }
    public static boolean openPassCheckSupport() { return true; }
    public static int getInternetConnectionStatus() { return -2; }

    public static void sendMail(String address, String title, String message) {
        CallLog.add("sendMail(" + address + "|" + title + "|" + message + ")");
    }
    public static void vibrate(int duration) { CallLog.add("vibrate(" + duration + ")"); }
    public static void setCrashBool(String key, boolean value) { CallLog.add("setCrashBool(" + key + "=" + value + ")"); }
    public static void setCrashString(String key, String value) { CallLog.add("setCrashString(" + key + "=" + value + ")"); }
    public static void copyClipboardByText(String text) { CallLog.add("copy:" + text); }
    public static boolean joinQQGroup(String key) { return key.length() == 3; }

    public static void testCrash() { throw new IllegalStateException("native test crash"); }
    public static String getDisplayMargin() { throw new NullPointerException(); }
}
