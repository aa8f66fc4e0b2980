package com.pirn.engine.bridge;

import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;
import java.lang.reflect.Proxy;

/**
 * The handler behind every proxy the engine makes: each call of an
 * interface method goes to the C++ callable bound under the method's name.
 * The handle is the engine's id of the C++ proxy, never an address; once
 * the C++ side is gone a call throws IllegalStateException.
 */
public final class NativeProxy implements InvocationHandler {
    private final long handle;
    private final String interfaceName;

    private NativeProxy(long handle, String interfaceName) {
        this.handle = handle;
        this.interfaceName = interfaceName;
    }

    /** A new proxy object implementing the named interface. */
    public static Object create(String interfaceName, long handle) throws ClassNotFoundException {
        Class<?> type = Class.forName(interfaceName, false, NativeProxy.class.getClassLoader());
        if (!type.isInterface()) {
            throw new IllegalArgumentException(interfaceName + " is not an interface");
        }
        return Proxy.newProxyInstance(
                type.getClassLoader(), new Class<?>[] {type}, new NativeProxy(handle, interfaceName));
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) {
        if (method.getDeclaringClass() == Object.class) {
            switch (method.getName()) {
                case "equals":
                    return proxy == args[0];
                case "hashCode":
                    return System.identityHashCode(proxy);
                default:
                    return "NativeProxy[" + interfaceName + " #" + handle + "]";
            }
        }
        return invokeNative(handle, method.getName(), args == null ? new Object[0] : args);
    }

    private static native Object invokeNative(long handle, String method, Object[] args);
}
