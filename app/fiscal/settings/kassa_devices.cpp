/*
 * Turns the server's register list and a point's stored record into KassaDevice values, words them
 * for the screen and builds the record data a choice leads to. Server JSON enters through
 * parseKassaDevicesAnswer, stored data through boundKassaDevice and initPointRegisterSelection,
 * and the dialog's choice leaves through pointKassaDialogResult. The key from kassaDeviceKey ties
 * these together: a selection holds just the key, and the device is looked up again at the end.
 * Fields of an unexpected JSON type are treated as absent, so one odd field does not lose the rest
 * of the answer.
 */
#include "fiscal/settings/kassa_devices.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/text/money.h"
#include "fiscal/api/kassa_operation.h"

#include <QString>

#include <map>

namespace nurv {

namespace kassa_device_parts {

// Accepts an identifier sent either as text or as a number: "0012" stays 0012 and the number 12
// becomes "12". Missing and null both give an empty string, so the caller cannot tell them apart.
std::string textForm(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || object.at(key).is_null()) return {};
    const Json& value = object.at(key);
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Stricter than textForm: a number or null counts as no value, which lets callers fall back to a
// default with value_or.
std::optional<std::string> textValue(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object.at(key).is_string()) return std::nullopt;
    return object.at(key).get<std::string>();
}

// Serves two purposes in boundKassaDevice: it supplies the title, and membership alone marks a
// stored register as shared. A provider code added here therefore changes both.
const std::map<std::string, std::string>& cloudProviders() {
    static const std::map<std::string, std::string> names = {{"atol_online", "АТОЛ Онлайн"},
                                                             {"orange_data", "Orange Data"},
                                                             {"cloudkassir", "CloudKassir"},
                                                             {"ferma", "Ferma"}};
    return names;
}

}  // namespace kassa_device_parts

using namespace kassa_device_parts;

const std::vector<KassaTaxSystem>& KassaTaxSystems() {
    static const std::vector<KassaTaxSystem> systems = {
        {32, "Патент"}, {2, "УСН доход"}, {4, "УСН доход минус расход"}, {1, "ОСН"}, {16, "ЕСХН"}};
    return systems;
}

// An absent or non-integer id leaves 0 and the device is still returned, unlike boundKassaDevice,
// which then gives none.
KassaDevice readKassaDevice(const Json& value) {
    KassaDevice device;
    if (value.contains("id") && value.at("id").is_number_integer()) device.id = value.at("id").get<std::int64_t>();
    device.serial = textForm(value, "serial");
    device.model = textForm(value, "model");
    device.provider = textValue(value, "provider").value_or("aqsi");
    device.title = textValue(value, "title").value_or("");
    device.shared = value.contains("shared") && value.at("shared").is_boolean() && value.at("shared").get<bool>();
    if (value.contains("last_receipt") && value.at("last_receipt").is_object()) {
        const Json& last = value.at("last_receipt");
        if (const std::optional<std::string> at = textValue(last, "at")) {
            // A time that does not parse is dropped, and lastReceiptText then words the device as
            // one without a receipt date, even if a sum was read.
            const QDateTime parsed = QDateTime::fromString(toQString(*at), Qt::ISODateWithMs);
            if (parsed.isValid()) device.lastReceiptAt = parsed;
        }
        if (last.contains("sum_kopecks") && last.at("sum_kopecks").is_number_integer())
            device.lastReceiptKopecks = last.at("sum_kopecks").get<std::int64_t>();
    }
    device.lastReceiptError = textValue(value, "last_receipt_error");
    // Both bound fields are set as soon as the object exists, possibly to empty text, so a filled
    // optional means "bound" and not "has a title".
    if (value.contains("bound_to") && value.at("bound_to").is_object()) {
        device.boundToRecordId = textForm(value.at("bound_to"), "record_id");
        device.boundToTitle = textForm(value.at("bound_to"), "title");
    }
    return device;
}

// Devices and problems are read independently: an answer may carry both, for example when one
// provider lists its registers and another reports a problem. Array entries of the wrong shape are
// skipped.
KassaDevicesAnswer parseKassaDevicesAnswer(const Json& answer) {
    KassaDevicesAnswer parsed;
    if (answer.is_object() && answer.contains("devices") && answer.at("devices").is_array())
        for (const Json& item : answer.at("devices"))
            if (item.is_object()) parsed.devices.push_back(readKassaDevice(item));
    if (answer.is_object() && answer.contains("problems") && answer.at("problems").is_array())
        for (const Json& item : answer.at("problems"))
            if (std::optional<std::string> message = textValue(item, "message")) parsed.problems.push_back(*message);
    return parsed;
}

// The provider is part of the key because an id alone may repeat between providers: "ferma:7" and
// "orange_data:7" are different registers.
std::string kassaDeviceKey(const std::string& provider, std::int64_t id) { return provider + ":" + std::to_string(id); }

std::string kassaDeviceKey(const KassaDevice& device) { return kassaDeviceKey(device.provider, device.id); }

std::optional<KassaDevice> boundKassaDevice(const Json& data) {
    if (!data.is_object() || !data.contains("device") || !data.at("device").is_object()) return std::nullopt;
    const Json& stored = data.at("device");
    if (!stored.contains("id") || !stored.at("id").is_number_integer()) return std::nullopt;
    KassaDevice device;
    device.id = stored.at("id").get<std::int64_t>();
    device.serial = textForm(stored, "serial");
    device.provider = textValue(stored, "provider").value_or("aqsi");
    // The stored data written by pointKassaDialogResult has only provider, id and serial, so the
    // title and the shared mark are derived from the provider code. The model stays empty, and the
    // label of an unshared register then starts with "Касса".
    const auto cloud = cloudProviders().find(device.provider);
    device.title = cloud != cloudProviders().end() ? cloud->second : "";
    device.shared = cloud != cloudProviders().end();
    return device;
}

// The key is taken from the stored device without asking whether the server still lists it;
// pointKassaDialogResult accepts such a key through its stored argument.
PointRegisterSelection initPointRegisterSelection(const Json& data) {
    PointRegisterSelection selection;
    if (const std::optional<KassaDevice> device = boundKassaDevice(data)) selection.deviceKey = kassaDeviceKey(*device);
    if (data.is_object() && data.contains("tax_system") && data.at("tax_system").is_number_integer())
        selection.taxSystem = data.at("tax_system").get<std::int64_t>();
    return selection;
}

std::string padTwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')).toStdString(); }

std::string formatLocalDateTimeShort(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    return padTwoDigits(local.date().day()) + "." + padTwoDigits(local.date().month()) + "." +
           std::to_string(local.date().year()) + " " + padTwoDigits(local.time().hour()) + ":" +
           padTwoDigits(local.time().minute());
}

std::string shortDeviceSerial(const std::string& serial) {
    // Measured on the QString so that a non-ASCII serial is not cut inside a UTF-8 sequence.
    // "12345" becomes "…2345", while "1234" is returned whole.
    const QString text = toQString(serial);
    if (text.size() < 5) return serial;
    return "…" + text.right(4).toStdString();
}

// A shared register shows its full serial after the title; an unshared one shows the model and the
// shortened serial.
std::string kassaDeviceLabel(const KassaDevice& device) {
    if (!device.shared)
        return (device.model.empty() ? std::string("Касса") : device.model) + " " + shortDeviceSerial(device.serial);
    return (device.title.empty() ? std::string("Облачная касса") : device.title) + " · " + device.serial;
}

std::string lastReceiptText(const KassaDevice& device) {
    // The read error matters only when no date is known; with a date the receipt is shown and the
    // error is not mentioned.
    if (!device.lastReceiptAt) return device.lastReceiptError ? "чеки не прочитаны" : "чеков нет";
    std::string text = "последний чек " + formatLocalDateTimeShort(*device.lastReceiptAt);
    if (device.lastReceiptKopecks) text += ", " + formatRublesExact(Money::fromKopecks(*device.lastReceiptKopecks));
    return text;
}

std::string describeKassaDevicesError(const std::exception_ptr& failure) {
    // rfind with position 0 is a prefix test. Refusals whose code starts with "http_" carry no
    // register-specific reason here, so they fall through to the text search below.
    if (const std::optional<KassaApiRefusal> refusal = mapServerError(failure);
        refusal && refusal->code().rfind("http_", 0) != 0) {
        std::string message = trimText(personErrorText(*refusal));
        if (message.empty() || message.back() != '.') message += ".";
        return message;
    }
    std::string text;
    try {
        // Rethrowing a null exception_ptr is undefined, hence the test. A null failure or one not
        // derived from std::exception leaves the text empty and ends in the connection message.
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        text = error.what();  // what-for-code: the codes below are read from the raw text
    } catch (...) {
    }
    if (text.find("kassa_key_missing") != std::string::npos)
        return "касса не подключена: подключите её в «Подключение касс».";
    if (text.find("kassa_provider_error") != std::string::npos) return "провайдер кассы не ответил, попробуйте позже.";
    return "нет связи с сервером.";
}

// Clearing the register is a complete choice: it yields a null device, with the tax system kept if
// there is one. Choosing a register is complete only together with a tax system.
std::optional<Json> pointKassaDialogResult(const PointRegisterSelection& selection,
                                           const std::vector<KassaDevice>& listed,
                                           const std::optional<KassaDevice>& stored) {
    const Json tax = selection.taxSystem ? Json(*selection.taxSystem) : Json(nullptr);
    if (!selection.deviceKey) return Json{{"device", nullptr}, {"tax_system", tax}};
    // Points into listed or stored, both owned by the caller, so it must not outlive this call.
    // The first listed device with the key wins.
    const KassaDevice* chosen = nullptr;
    for (const KassaDevice& device : listed)
        if (chosen == nullptr && kassaDeviceKey(device) == *selection.deviceKey) chosen = &device;
    // Keeps a bound register selectable when the server's list lacks it, so the tax system can be
    // changed without losing the binding.
    if (chosen == nullptr && stored && kassaDeviceKey(*stored) == *selection.deviceKey) chosen = &*stored;
    if (chosen == nullptr || !selection.taxSystem) return std::nullopt;
    return Json{{"device", {{"provider", chosen->provider}, {"id", chosen->id}, {"serial", chosen->serial}}},
                {"tax_system", *selection.taxSystem}};
}

}  // namespace nurv
