/*
 * Typed access to a token's Data: each accessor asks the variant for one alternative and gives an
 * empty result when it holds another.
 */
#include "grammar/Token.h"

#include "grammar/TextConvert.h"

namespace nbx {

std::shared_ptr<ParseObject> Token::DataObject() const {
    if (const auto* p = std::get_if<std::shared_ptr<ParseObject>>(&mvData)) return *p;
    return nullptr;
}

std::shared_ptr<ParseObject> Token::TakeDataObject() {
    auto* p = std::get_if<std::shared_ptr<ParseObject>>(&mvData);
    if (p == nullptr) return nullptr;
    std::shared_ptr<ParseObject> pObject = std::move(*p);
    // A moved-from pointer would still count as Data, so DataIsEmpty() needs this reset.
    mvData = std::monostate();
    return pObject;
}

std::string Token::DataText() const {
    if (const auto* p = std::get_if<std::u16string>(&mvData)) return Utf16ToUtf8(*p);
    return std::string();
}

const std::u16string& Token::DataUtf16() const {
    // Static, because a reference to it is returned.
    static const std::u16string kEmpty;
    if (const auto* p = std::get_if<std::u16string>(&mvData)) return *p;
    return kEmpty;
}

}  // namespace nbx
