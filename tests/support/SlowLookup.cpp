// Preloaded into the program by a test: the name look-up of one host, slow.quillet.test, takes 8 s
// (as behind a slow name server) and then finds 127.0.0.1; every other name is looked up as usual.
#include <cstring>
#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res)
{
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && std::strcmp(node, "slow.quillet.test") == 0) {
        ::sleep(8);
        node = "127.0.0.1";
    }
    return real(node, service, hints, res);
}
