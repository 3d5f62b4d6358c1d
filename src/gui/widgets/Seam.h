#pragma once
// The handler a seam hands its work to instead of doing the real thing: empty until a test (or
// the start-up) sets one. Each seam has a handler type of its own, which keys its one handler.
template <typename Handler> Handler& seamHandler()
{
    static Handler handler;
    return handler;
}
