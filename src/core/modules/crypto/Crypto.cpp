#include "core/modules/crypto/Crypto.h"

#include "core/store/StoreError.h"
#include "core/modules/Module.h"

namespace Crypto {

const CryptoFunctions& functions()
{
    // Made once, whichever thread asks first; a failure raises and is tried again at the next call.
    static const CryptoFunctions& loaded = []() -> const CryptoFunctions& {
        QString why;
        const auto get = reinterpret_cast<GetCryptoFunctions>(
            Module::entry(QStringLiteral("quillet_crypto"), QUILLET_CRYPTO_ENTRY, &why));
        const CryptoFunctions* functions = get ? get() : nullptr;
        if (!functions)
            throw StoreError(QStringLiteral("无法载入本程序的加密模块（%1）：网站密码现在无法加密或解密。"
                                            "请重新安装本程序。")
                                 .arg(why));
        if (functions->init() < 0)
            throw StoreError(QStringLiteral("加密库 libsodium 无法启动：网站密码现在无法加密或解密。"));
        return *functions;
    }();
    return loaded;
}

} // namespace Crypto
