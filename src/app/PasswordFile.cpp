/*
 * Reads a password from a file or a credential: readPasswordFile checks the file and returns its
 * first line, and resolvePassword decides which source the "-" argument stands for.
 */
#include "app/PasswordFile.h"

#include "app/ServiceCredential.h"
#include "db/Error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace envio {

namespace {

// Closes the descriptor and wipes what was read, whatever way the reading ends.
struct ReadState {
    int fd = -1;
    std::string buffer;
    // Runs on every way out, return or throw, so the descriptor is closed and the bytes read,
    // those past the first line included, are zeroed.
    ~ReadState() {
        if (fd >= 0)
            ::close(fd);
        std::memset(buffer.data(), 0, buffer.size());
    }
};

} // namespace

std::string readPasswordFile(const std::string& path) {
    ReadState s;
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the regular-file test below
    // then refuses it.
    s.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (s.fd < 0)
        throw Error("No se puede leer el archivo de la clave " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(s.fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw Error("El archivo de la clave " + path + " no es un archivo regular.");
    // Any group or other bit, even execute alone, refuses the file; modes 600 and 400 pass.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        throw Error("El archivo de la clave " + path +
                    " pueden leerlo otros usuarios; quite esos permisos (chmod 600).");
    char chunk[256];
    for (;;) {
        const ssize_t n = ::read(s.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error("No se puede leer el archivo de la clave " + path + ": " + std::strerror(errno));
        if (n == 0)
            break;
        s.buffer.append(chunk, static_cast<std::size_t>(n));
        std::memset(chunk, 0, sizeof chunk);
        // Reading stops with the chunk that holds a line end, so later chunks of a longer file are
        // never read.
        if (s.buffer.find('\n') != std::string::npos)
            break;
    }
    // "secret" followed by CR LF or by LF alone both give "secret"; an empty file gives an empty
    // password.
    std::size_t end = s.buffer.find_first_of("\r\n");
    if (end == std::string::npos)
        end = s.buffer.size();
    return s.buffer.substr(0, end);
}

std::string resolvePassword(const std::string& argument, const std::optional<std::string>& passwordFile) {
    if (argument != "-")
        return argument;
    if (passwordFile)
        return readPasswordFile(*passwordFile);
    // The service's credential before the environment: a run.env kept from an older package may still name
    // the root-only file the credential is now made from, which the service's user cannot read.
    if (const auto credential = serviceCredentialPath("password");
        credential && ::access(credential->c_str(), F_OK) == 0)
        return readPasswordFile(*credential);
    if (const char* fromEnvironment = std::getenv("ENVIO_PASSWORD_FILE"); fromEnvironment && *fromEnvironment)
        return readPasswordFile(fromEnvironment);
    throw Error("La clave \"-\" se lee de un archivo: ind\xc3\xadquelo con --password-file, con "
                "ENVIO_PASSWORD_FILE o como credencial \"password\" del servicio (LoadCredential=).");
}

} // namespace envio
