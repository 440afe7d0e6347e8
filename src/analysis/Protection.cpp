// Password-protected files on the one reading path: the trailer's /Encrypt
// and /ID, the handler and its passwords, and decryption where object text
// and stream data are read. An object's strings are decrypted once, where
// the analyst hands out its text; stream data where it is read.

#include "analysis/Limits.h"
#include "analysis/PDFAnalyst.h"
#include "platform/Errors.h"

namespace {

void CollectStrings(const TPdfValue& value, std::vector<const TPdfValue*>& strings) {
    if (value.Is(TPdfKind::String)) strings.push_back(&value);
    for (const TPdfValue& item : value.Items) CollectStrings(item, strings);
}

}  // namespace

void TPDFAnalyst::NoteTrailerProtection(std::string_view key, const TPdfValue& value) {
    if (NameEquals(key, "/Encrypt")) {
        if (Encrypted_) return;
        Encrypted_ = true;
        EncryptEntry_ = value;
    } else if (FirstFileId_.empty() && value.IsArray() && !value.Items.empty() &&
               value.Items[0].Is(TPdfKind::String)) {
        FirstFileId_ = DecodeStringBytes(value.Items[0].Text);
    }
}

void TPDFAnalyst::ForgetTrailerProtection() {
    Encrypted_ = false;
    EncryptEntry_ = TPdfValue{};
    FirstFileId_.clear();
}

// Another handler, an unknown method or a damaged dictionary refuses the
// file with its message; the empty user password opens most files at once.
void TPDFAnalyst::OpenEncryption() {
    if (!Encrypted_ || Security_ || !EncryptionRefusal_.empty()) return;
    try {
        EncryptNumber_ = EncryptEntry_.IsReference() ? EncryptEntry_.Number : -1;
        if (EncryptNumber_ >= 0) {
            // Read before any key exists: its strings are never encrypted.
            const TParsedObject object = ParseObject(EncryptNumber_);
            EncryptDictionary_ = object.Found ? object.Value : TPdfValue{};
        } else {
            EncryptDictionary_ = EncryptEntry_;
        }
        if (!EncryptDictionary_.IsDictionary()) throw EDamagedEncryption();
        Security_ = std::make_unique<TSecurityHandler>(EncryptDictionary_, FirstFileId_);
        Unlocked_ = Security_->Authenticate("");
    } catch (const EReadFailure&) {
        throw;
    } catch (const Exception& refusal) {
        Security_.reset();
        Unlocked_ = false;
        EncryptionRefusal_ = refusal.what();
    }
}

bool TPDFAnalyst::Unlock(std::string_view password) {
    if (!Encrypted_) return true;
    if (!Security_) return false;
    const bool wasLocked = !Unlocked_;
    if (!Security_->Authenticate(password)) return false;
    Unlocked_ = true;
    if (wasLocked) ReadStructure(*Stream_);
    return true;
}

// The object's text with each string decrypted and written as a literal
// string. An object without strings is read from the file as it is, and
// remembered as such; a stream's data stays in the file.
TObjectBytes TPDFAnalyst::DecryptedView(std::int32_t n, const TObjectBytes& at) {
    if (const auto known = Views_.find(n); known != Views_.end()) return known->second;
    const auto dense = static_cast<std::size_t>(n);
    if (dense < WithoutStrings_.size() && WithoutStrings_[dense]) return at;
    TParsedObject object = ParseAt(*Stream_, at.Start);
    std::vector<const TPdfValue*> strings;
    if (object.Found) CollectStrings(object.Value, strings);
    if (strings.empty()) {
        if (WithoutStrings_.empty()) WithoutStrings_.assign(DenseObjectCount(), 0);
        if (dense < WithoutStrings_.size()) WithoutStrings_[dense] = 1;
        FreshNumber_ = n;
        FreshParse_ = std::move(object);
        return at;
    }
    const TCryptMethod method = Security_->StringMethod();
    std::string text;
    std::size_t position = 0;
    for (const TPdfValue* string : strings) {
        text.append(object.Text, position, string->Start - position);
        std::string bytes = DecodeStringBytes(string->Text);
        try {
            bytes = Security_->Decrypt(method, bytes, n, object.Generation);
        } catch (const ECryptoError&) {
            // A string that does not decrypt is kept as it stands.
        }
        text += EncodeLiteralString(bytes);
        position = string->End;
    }
    text.append(object.Text, position);
    auto view = std::make_shared<TMemoryStream>();
    view->WriteText(text);
    view->SetPosition(0);
    const TObjectBytes decrypted{view.get(), 0, view, true,
                                 object.HasStream ? object.DataStart : -1};
    if (Views_.size() >= ReadLimits().ParsedObjectCache) Views_.clear();
    Views_.emplace(n, decrypted);
    return decrypted;
}

void TPDFAnalyst::DecryptStreamData(const TParsedObject& object, std::string& data) const {
    if (!Security_ || !Unlocked_ || object.Number < 0 || object.Number == EncryptNumber_) return;
    const TCryptMethod method = Security_->StreamMethod(object.Value);
    if (method != TCryptMethod::None)
        data = Security_->Decrypt(method, data, object.Number, object.Generation);
}
