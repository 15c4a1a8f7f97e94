/*
 * Downloads an update installer into a freshly made private folder and returns its path. Bytes
 * stream into a .part file through the request's sink; only after the status and the SHA-256 are
 * accepted does the file get its final name. Failures of the transfer are gathered in one
 * exception pointer, so that they share the same removal of both files before being rethrown. The
 * folder is made before the manifest's checksum and address are looked at.
 */
#include "core/update/update_download.h"

#include "core/base/errors.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/errors/errors_http.h"
#include "core/files/file_digest.h"
#include "core/net/app_http_client.h"
#include "core/text/sanitized_version_text.h"
#include "core/update/private_update_folder.h"
#include "core/update/update_housekeeping.h"

#include <fstream>
#include <regex>

namespace nurv {

namespace fs = std::filesystem;

namespace {

void updateDownloadRemoveQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

std::string updatePackageFileName(const UpdateManifest& manifest) {
    const QUrl url(toQString(manifest.packageUrl));
    // The last segment is cut from the encoded path before decoding, so an
    // encoded "/" stays inside it (and is refused below).
    const QString encoded = url.path(QUrl::FullyEncoded).section('/', -1);
    const std::string segment = trimText(QUrl::fromPercentEncoding(encoded.toUtf8()).toStdString());
    static const std::regex safe(R"(^[A-Za-z0-9_.\-]+\.[eE][xX][eE]$)");
    // Setup%201.exe decodes to "Setup 1.exe", whose space is not allowed, so the name is built
    // from the version instead; Setup_1.2.EXE passes as it is.
    if (std::regex_match(segment, safe)) return segment;
    return "Karisto_Setup_" + sanitizedVersionText(manifest.version) + ".exe";
}

fs::path ensureExeInstaller(const fs::path& file) {
    if (toLowerText(file.extension().string()) == ".exe") return file;
    char head[2] = {0, 0};
    {
        // Read in a block of its own, so the stream is closed before the rename, which Windows can
        // refuse for an open file.
        std::ifstream in(file, std::ios::binary);
        in.read(head, 2);
        if (in.gcount() != 2 || head[0] != 'M' || head[1] != 'Z') return file;
    }
    fs::path target = file;
    target.replace_extension(".exe");
    updateDownloadRemoveQuietly(target);
    fs::rename(file, target);
    return target;
}

QCoro::Task<fs::path> downloadUpdatePackage(Clock& clock, fs::path temporaryFolder, UpdateManifest manifest,
                                            DownloadProgress progress, UpdateDownloadLimits limits) {
    cleanTempUpdateFiles(temporaryFolder);
    const fs::path folder = temporaryFolder / kUpdateDownloadFolderName;
    fs::create_directories(temporaryFolder);
    makeFreshPrivateFolder(folder);
    const fs::path target = folder / updatePackageFileName(manifest);
    const fs::path partial = fs::path(target.string() + ".part");

    // Lower-case digits only, because the digest is later compared as plain text: the same hash in
    // capitals is refused here, before any request.
    static const std::regex hex("^[a-f0-9]{64}$");
    if (!std::regex_match(manifest.sha256, hex)) throw FormatError("Update package checksum is missing or invalid");
    if (!isTrustedUpdateAddress(QUrl(toQString(manifest.packageUrl)))) {
        throw FormatError("desktop update url is not trusted");
    }

    std::optional<std::int64_t> total;
    AppHttpClient client(clock, [&total](const HttpHeaders& headers) {
        // Cleared first, so a response without a usable length does not keep the length of an
        // earlier one; progress then gets an empty total.
        total.reset();
        if (const std::optional<std::string> length = findHttpHeader(headers, "content-length")) {
            try {
                total = std::stoll(*length);
            } catch (const std::exception&) {
                total.reset();
            }
        }
    });
    // Declared after the client, so it is destroyed first, while the client still exists, on
    // return and on throw alike.
    const AppHttpClientCloser closes{client};

    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw AppError("Не удалось создать файл обновления: " + partial.string());
    std::int64_t received = 0;
    bool writeFailed = false;

    HttpRequest request;
    request.method = "GET";
    request.url = manifest.packageUrl;
    request.maxRedirects = 5;
    request.secureRedirectsOnly = true;
    request.headTimeout = limits.headTimeout;
    request.stallTimeout = limits.stallTimeout;
    request.timeout = limits.totalTimeout;
    request.responseByteLimit = limits.maxBytes;
    request.bodySink = [&](const char* data, std::int64_t size) {
        out.write(data, static_cast<std::streamsize>(size));
        // Flushing every chunk makes a failed write, such as on a full disk, show at this chunk;
        // writeFailed lets the last handler below report it as a file error.
        out.flush();
        if (!out) {
            writeFailed = true;
            return false;
        }
        received += size;
        if (progress) progress(received, total);
        return true;
    };

    std::exception_ptr failure;
    try {
        const RawHttpResponse response = co_await client.send(std::move(request));
        out.close();
        if (response.status < 200 || response.status > 299) {
            throw StateError("Не удалось скачать обновление: HTTP " + std::to_string(response.status));
        }
        // The check runs on the .part file, so content with another digest never gets the
        // installer's name.
        if (sha256FileHex(partial) != manifest.sha256) throw StateError(kChecksumMismatchText);
        updateDownloadRemoveQuietly(target);
        fs::rename(partial, target);
    } catch (const HttpTimeoutError&) {
        failure = std::make_exception_ptr(StateError(kDownloadStalledText));
    } catch (const FormatError&) {
        // The only format failure of the transport is the byte limit.
        failure = std::make_exception_ptr(
            StateError("Файл обновления больше допустимого размера (" +
                       russianCount(static_cast<long long>(limits.maxBytes), "байт", "байта", "байт") +
                       "); скачивание отменено."));
    } catch (...) {
        failure = writeFailed
                      ? std::make_exception_ptr(AppError("Не удалось записать файл обновления: " + partial.string()))
                      : std::current_exception();
    }
    if (failure) {
        // Windows can refuse to delete an open file, so the stream is closed first; after a
        // finished transfer it is closed already.
        if (out.is_open()) out.close();
        updateDownloadRemoveQuietly(partial);
        updateDownloadRemoveQuietly(target);
        std::rethrow_exception(failure);
    }
    const fs::path installer = ensureExeInstaller(target);
    if (!toLowerText(installer.string()).ends_with(".exe")) throw StateError(kNotExeInstallerText);
    co_return installer;
}

}  // namespace nurv
