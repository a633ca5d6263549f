package vdx.engine;

/**
 * The engine's route from Java back into the game: an engine message to a
 * scene object (object name, method name, one text argument). Callable from
 * any Java thread; the engine delivers it on its main thread at the next frame.
 */
public final class EngineMessenger {
    private EngineMessenger() {}

    public static native void sendMessage(String objectName, String methodName, String message);
}
