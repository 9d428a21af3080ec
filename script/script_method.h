#pragma once
// The one adapter that turns a native member function, or a plain function whose first parameter
// is the object, into a method of a script class. Argument 1 is the object, read as the class the
// function names; arguments 2 to n are read with the readers of scriptCall (script/script_call.h)
// and the result is pushed as scriptCall pushes it. Every method is then one row:
//   ScriptBinding::addMethod(cls, "hideMsg", ScriptBinding::scriptMethod<&MainPanel::hideMsg>);
//   ScriptBinding::addMethod(cls, "getPos", ScriptBinding::scriptMethod<&elementGetPos>);
//
// A gone object (nil, a stale handle or, with the lenient readers, any other value):
// - a member function, or a function taking the object by reference, is not called and the
//   other arguments are not read: the method answers nothing, or nil when it has a result;
// - a function taking the object by pointer reads every argument first and is called with null,
//   so it gives its own answer (false, 0, an empty text).
// With the strict readers a value that is not an object of the class raises the argument error.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "script/script_call.h"

namespace ScriptBinding {

namespace method_detail {

// The result of `function(args...)` pushed by type; the number of values pushed.
template <class F, class... A>
int callAndPush(lua_State* L, F&& function, A&&... args) {
    using R = std::invoke_result_t<F, A...>;
    if constexpr (std::is_void_v<R>) {
        std::invoke(std::forward<F>(function), std::forward<A>(args)...);
        return 0;
    } else {
        call_detail::Result<std::remove_cvref_t<R>>::push(
            L, std::invoke(std::forward<F>(function), std::forward<A>(args)...));
        return 1;
    }
}

template <class Object, class R, class Call, class... P, std::size_t... I>
int invokeOnObject(lua_State* L, const Call& call, std::index_sequence<I...>) {
    Object* object = getArg<std::remove_const_t<Object>>(L, 1);
    if (!object) {
        if constexpr (std::is_void_v<R>) return 0;
        lua_pushnil(L);
        return 1;
    }
    // Braced initialisation reads the arguments in order, 2 to n.
    std::tuple<typename call_detail::ArgOf<P>::Held...> held{
        call_detail::ArgOf<P>::read(L, static_cast<int>(I) + 2)...};
    (void)held;
    return callAndPush(L, call, *object, std::get<I>(held)...);
}

template <class R, class C, class... P>
int invoke(lua_State* L, R (C::*method)(P...)) {
    return invokeOnObject<C, R, decltype(method), P...>(L, method, std::index_sequence_for<P...>{});
}
template <class R, class C, class... P>
int invoke(lua_State* L, R (C::*method)(P...) const) {
    return invokeOnObject<const C, R, decltype(method), P...>(L, method, std::index_sequence_for<P...>{});
}
template <class R, class C, class... P>
int invoke(lua_State* L, R (*function)(C&, P...)) {
    return invokeOnObject<C, R, decltype(function), P...>(L, function, std::index_sequence_for<P...>{});
}
// By pointer: every argument read in order, the object (or null) first, as scriptCall does.
template <class R, class C, class... P>
int invoke(lua_State* L, R (*function)(C*, P...)) {
    return call_detail::invoke(L, function);
}

}  // namespace method_detail

// The script method of `Function` (a member function or a function taking the object first).
template <auto Function>
int scriptMethod(lua_State* L) {
    return method_detail::invoke(L, Function);
}

}  // namespace ScriptBinding
