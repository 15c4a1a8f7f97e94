#pragma once
// The registers the server lists for the organisation's connected providers
// and the choice of one point's register: the device records, the answer of
// the devices request, the tax systems printed in receipts, the texts of a
// device and the data the point register dialog returns.

#include "core/base/json.h"

#include <QDateTime>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct KassaDevice {
    std::int64_t id = 0;
    std::string serial;
    std::string model;
    std::string provider = "aqsi";
    std::string title;
    bool shared = false;  // a cloud register several points may use
    std::optional<QDateTime> lastReceiptAt;
    std::optional<std::int64_t> lastReceiptKopecks;
    std::optional<std::string> lastReceiptError;
    std::optional<std::string> boundToRecordId;
    std::optional<std::string> boundToTitle;
};

struct KassaDevicesAnswer {
    std::vector<KassaDevice> devices;
    std::vector<std::string> problems;
};

struct KassaTaxSystem {
    std::int64_t code = 0;
    const char* label = "";
};
// Патент, УСН доход, УСН доход минус расход, ОСН, ЕСХН, in this order.
const std::vector<KassaTaxSystem>& KassaTaxSystems();

KassaDevice readKassaDevice(const Json& value);
KassaDevicesAnswer parseKassaDevicesAnswer(const Json& answer);
// Provider code, ":", id.
std::string kassaDeviceKey(const std::string& provider, std::int64_t id);
std::string kassaDeviceKey(const KassaDevice& device);
// The device stored in a point's `kassa` record data, or none.
std::optional<KassaDevice> boundKassaDevice(const Json& data);

struct PointRegisterSelection {
    std::optional<std::string> deviceKey;
    std::optional<std::int64_t> taxSystem;
};
PointRegisterSelection initPointRegisterSelection(const Json& data);

// The integer as decimal text, left-padded with "0" to two characters.
std::string padTwoDigits(int value);
// Day.month.year hour:minute in local time.
std::string formatLocalDateTimeShort(const QDateTime& time);
// Fewer than 5 characters unchanged, else "…" and the last 4.
std::string shortDeviceSerial(const std::string& serial);
std::string kassaDeviceLabel(const KassaDevice& device);
std::string lastReceiptText(const KassaDevice& device);
// The failure of the devices request as text ending with ".".
std::string describeKassaDevicesError(const std::exception_ptr& failure);

// The record data {device, tax_system} the selection gives over the listed
// devices and the stored one; none while the choice is incomplete.
std::optional<Json> pointKassaDialogResult(const PointRegisterSelection& selection,
                                           const std::vector<KassaDevice>& listed,
                                           const std::optional<KassaDevice>& stored);

}  // namespace nurv
