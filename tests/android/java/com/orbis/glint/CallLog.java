package com.orbis.glint;

import java.util.ArrayList;
import java.util.List;

/** Test-side record of the calls the doubles received, read back by the native tests. */
public final class CallLog {
    private static final List<String> calls = new ArrayList<>();

    private CallLog() {}

    static synchronized void add(String call) { calls.add(call); }

    public static synchronized String last() { return calls.isEmpty() ? "" : calls.get(calls.size() - 1); }

    public static synchronized int count() { return calls.size(); }

    public static synchronized void clear() { calls.clear(); }
}
