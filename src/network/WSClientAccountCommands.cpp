// Request slots of session start, sign-in and account.

#include "WSClient.h"

#include "OrganisationPolicy.h"
#include "Parameters.h"
#include "PasswordStretch.h"
#include "Settings.h"
#include "ZK_Crypt.h"
#include "network_logging.h"

// Builds the command frames for signing in, unlocking, registering and changing account data, and
// hands them to sendServerMessage. A password first becomes a "form": the text itself or,
// depending on the policy, a stretch of it computed in the background. Hash 1 of that form stays
// in the client as the session's key material, while hash 2 is what the frames carry. The
// background stretches share m_stretchSerial, so starting one makes an earlier one's result stale.
// While the policy is moving, sign-in and unlock also keep the plain form's hashes, which
// retryPlainLogin can send once.
QString WSClient::passwordHashText(const QString &password)
{
    return ZK_Crypt::hashToText(ZK_Crypt::passwordHash2(password));
}

void WSClient::getContactList()
{
    sendServerMessage(QStringLiteral("getContactList"),
                      QJsonObject({{QStringLiteral("id"), m_parameters->getId()}}));
}

void WSClient::getUnreaded()
{
    sendServerMessage(QStringLiteral("getUnread"), QJsonObject());
}

namespace {

// Clears a text, overwriting it where this copy is the only one.
void wipe(QString &text)
{
    // QString is implicitly shared: filling a shared text would first detach it and overwrite only
    // the fresh copy, leaving the old buffer as it was. A shared text is therefore just released.
    if (text.isDetached())
        text.fill(QChar(0));
    text.clear();
}

} // namespace

// Calls done before returning when the policy is off, and later from the background result
// otherwise, so callers must not rely on either order. Callers capture what they need by value for
// that reason.
void WSClient::passwordForm(const QString &login, const QString &password,
                            std::function<void(const QString &form, bool stretched)> done)
{
    const QuorvelSettings::OrganisationPolicy &policy = m_settings->policy();
    if (PasswordStretch::modeOf(policy) == PasswordStretch::Mode::Off) {
        // An empty password also passes here with stretched false. That is why callers treat an
        // empty form as a failure only together with stretched true.
        done(password, false);
        return;
    }
    // One counter serves sign-in, unlock, registration, reset and both password changes. If a
    // first request takes 5 and a second takes 6 before the first ends, the first result finds 5
    // != 6 and its done is never called.
    const quint64 serial = ++m_stretchSerial;
    // The window goes on while the stretch runs; a stop or a newer request
    // in the meantime drops its result.
    PasswordStretch::inBackground({{password, m_settings->getCurrentServer(), login}},
                                  PasswordStretch::costOf(policy), this,
                                  [this, serial, done = std::move(done)](const QStringList &stretched) {
                                      if (serial != m_stretchSerial)
                                          return;
                                      // value(0) gives an empty string for an empty list, so a
                                      // result without an entry reaches done as a failed stretch
                                      // instead of reading out of range.
                                      QString form = stretched.value(0);
                                      done(form, true);
                                      wipe(form);
                                  });
}

void WSClient::sendLoginHashes(const QString &login, const QByteArray &hash1, const QString &hash2,
                               const QString &stretchLogin)
{
    // Hash 1 and the stretch login describe the same form and must change together: a later
    // password change reads the stretch login to decide how to prove the old password. Both are
    // set even if the link is closed and the frame is dropped.
    m_parameters->setPasswordHash1(hash1);
    m_parameters->setStretchLogin(stretchLogin);
    m_signInLogin = login;
    sendServerMessage(QStringLiteral("login"),
                      QJsonObject({{QStringLiteral("login"), login}, {QStringLiteral("pass"), hash2}}));
}

void WSClient::forgetPlainLogin()
{
    m_plainRelogin = false;
    m_plainLogin.clear();
    // Filling detaches a shared QByteArray first, so another holder of the same hash keeps its
    // value while this member's own buffer is zeroed.
    m_plainHash1.fill('\0');
    m_plainHash1.clear();
    wipe(m_plainHash2);
}

void WSClient::sendLogin(const QString &login, const QString &password)
{
    // Leftovers of an earlier attempt must go first, whatever the mode is now. retryPlainLogin
    // looks only at m_plainLogin and would otherwise resend the previous user's hashes after a
    // refusal.
    forgetPlainLogin();
    const PasswordStretch::Mode mode = PasswordStretch::modeOf(m_settings->policy());
    if (mode == PasswordStretch::Mode::Moving) {
        // An account that has not moved yet signs in with the password's own
        // form: tried once, after the stretched one was refused.
        m_plainLogin = login;
        m_plainHash1 = ZK_Crypt::passwordHash1(password);
        m_plainHash2 = passwordHashText(password);
    }
    passwordForm(login, password, [this, login](const QString &form, bool stretched) {
        if (stretched && form.isEmpty()) {
            forgetPlainLogin();
            failSignIn(tr("Не удалось подготовить пароль: не хватило памяти. Закройте другие программы и "
                          "попробуйте ещё раз."));
            return;
        }
        // For login "anna" with a stretch S, hash 1 of S is kept, hash 2 of S is sent and the
        // stretch login becomes "anna". With the policy off, both hashes come from the typed
        // password and the stretch login is empty.
        sendLoginHashes(login, ZK_Crypt::passwordHash1(form), passwordHashText(form),
                        stretched ? login : QString());
    });
}

bool WSClient::retryPlainLogin()
{
    // The login doubles as the marker for a try that is left. It is empty when the mode was not
    // moving and after the one retry, so a second refusal returns false and cannot loop.
    if (m_plainLogin.isEmpty())
        return false;
    qCInfo(wsClientLogger) << "sign-in: the stretched form was refused; the password's own form once";
    // The empty stretch login records that the session now uses the plain form. A later
    // saveAccountSettings then proves the old password unstretched and stretches only the new one.
    if (m_plainRelogin)
        sendReloginHashes(m_plainHash1, m_plainHash2, QString());
    else
        sendLoginHashes(m_plainLogin, m_plainHash1, m_plainHash2, QString());
    // Must follow the send: the calls above take these members by reference, and clearing them
    // earlier would send empty hashes.
    forgetPlainLogin();
    return true;
}

void WSClient::sendReloginHashes(const QByteArray &hash1, const QString &hash2, const QString &stretchLogin)
{
    m_parameters->setPasswordHash1(hash1);
    m_parameters->setStretchLogin(stretchLogin);
    // The frame has no "login" field, unlike the one of sendLoginHashes, and m_signInLogin is left
    // alone: an unlock does not name the account.
    sendServerMessage(QStringLiteral("login"), QJsonObject({{QStringLiteral("pass"), hash2}}));
}

void WSClient::sendRelogin(const QString &password)
{
    // In a session signed in here the argument is already the right form, so it is hashed
    // directly. Passing it through passwordForm would stretch a stretch and give a different hash.
    if (!m_parameters->isLoggedIn()) {
        sendKeptSessionRelogin(password);
        return;
    }
    // The lock page hands over the form the session signed in with.
    sendReloginHashes(ZK_Crypt::passwordHash1(password), passwordHashText(password),
                      m_parameters->getStretchLogin());
}

void WSClient::sendKeptSessionRelogin(const QString &password)
{
    forgetPlainLogin();
    const PasswordStretch::Mode mode = PasswordStretch::modeOf(m_settings->policy());
    const QString login = m_settings->sessionLogin();
    // A stretch needs the login. Without one, Argon2id mode sends nothing and asks for a new
    // sign-in, while moving mode falls back to the plain form at once, with no retry stored. With
    // the policy off the login is not needed and the normal path below is taken.
    if (mode != PasswordStretch::Mode::Off && login.isEmpty()) {
        if (mode == PasswordStretch::Mode::Argon2id) {
            // The password's own form is what the policy keeps from the server.
            qCInfo(wsClientLogger) << "unlock: the kept session's login is not known; sign-in needed";
            emit keptSessionNeedsSignIn();
            return;
        }
        sendReloginHashes(ZK_Crypt::passwordHash1(password), passwordHashText(password), QString());
        return;
    }
    if (!login.isEmpty())
        m_signInLogin = login;
    if (mode == PasswordStretch::Mode::Moving) {
        m_plainLogin = login;
        m_plainHash1 = ZK_Crypt::passwordHash1(password);
        m_plainHash2 = passwordHashText(password);
        // Sends a retry through the unlock frame. Without this flag retryPlainLogin would send a
        // full sign-in with a login field.
        m_plainRelogin = true;
    }
    passwordForm(login, password, [this, login](const QString &form, bool stretched) {
        if (stretched && form.isEmpty()) {
            forgetPlainLogin();
            emit checkPasswordError();
            return;
        }
        sendReloginHashes(ZK_Crypt::passwordHash1(form), passwordHashText(form),
                          stretched ? login : QString());
    });
}

// Sends the login command with an empty object. No hash leaves, and the session's hash 1 and
// stretch login stay as they are.
void WSClient::sendFakeRelogin()
{
    sendServerMessage(QStringLiteral("login"), QJsonObject());
}

void WSClient::proceedLogout()
{
    // Set before the frame leaves, so the flag already holds when anything that follows from the
    // logout is handled.
    m_loggingOut = true;
    sendServerMessage(QStringLiteral("logout"),
                      QJsonObject({{QStringLiteral("id"), QString::number(m_parameters->getId())}}));
}

void WSClient::passwordResetRequest(const QString &email)
{
    startAccountRequest(AccountRequest::PasswordResetRequest);
    sendServerMessage(QStringLiteral("passwordResetRequest"),
                      QJsonObject({{QStringLiteral("email"), email}}));
}

void WSClient::passwordReset(const QString &code, const QString &password, const QString &login)
{
    // The request is marked pending before the login check and the stretch, so that the failure
    // paths below have a request to end.
    startAccountRequest(AccountRequest::PasswordReset);
    const bool stretch = PasswordStretch::modeOf(m_settings->policy()) != PasswordStretch::Mode::Off;
    if (stretch && login.isEmpty()) {
        // Without the login there is no stretch, and the password's own form
        // is what the policy keeps from the server.
        qCWarning(wsClientLogger) << "password reset: no login to stretch the password for; nothing sent";
        failAccountRequest(tr("Ошибка в сохранении пароля!"));
        return;
    }
    // Under the stretch policy the account gets the stretched form at once.
    passwordForm(login, password, [this, code](const QString &form, bool stretched) {
        if (stretched && form.isEmpty()) {
            failAccountRequest(
                tr("Не удалось подготовить пароль: не хватило памяти. Закройте другие программы "
                   "и попробуйте ещё раз."));
            return;
        }
        // The login only feeds the stretch and is not part of this frame. Nothing is stored for
        // the session either: the new password takes effect here with the next sign-in.
        sendServerMessage(QStringLiteral("passwordReset"),
                          QJsonObject({{QStringLiteral("code"), code},
                                       {QStringLiteral("password"), passwordHashText(form)}}));
    });
}

void WSClient::checkRegistrationCode(const QString &code)
{
    startAccountRequest(AccountRequest::RegistrationCode);
    sendServerMessage(QStringLiteral("checkRegistrationCode"), QJsonObject({{QStringLiteral("code"), code}}));
}

void WSClient::doRegistration(const QString &userName, const QString &login, const QString &password,
                              const QString &code)
{
    startAccountRequest(AccountRequest::Registration);
    // Under the stretch policy the account is made in the stretched form.
    passwordForm(login, password, [this, userName, login, code](const QString &form, bool stretched) {
        if (stretched && form.isEmpty()) {
            failAccountRequest(
                tr("Не удалось подготовить пароль: не хватило памяти. Закройте другие программы "
                   "и попробуйте ещё раз."));
            return;
        }
        sendServerMessage(QStringLiteral("registerUser"),
                          QJsonObject({{QStringLiteral("name"), userName},
                                       {QStringLiteral("login"), login},
                                       {QStringLiteral("pass"), passwordHashText(form)},
                                       {QStringLiteral("code"), code}}));
    });
}

void WSClient::getSessionList()
{
    sendServerMessage(QStringLiteral("get_session_list"), QJsonObject());
}

void WSClient::terminateSession(const QJsonArray &sessions)
{
    sendServerMessage(QStringLiteral("terminate_session"),
                      QJsonObject({{QStringLiteral("session_list"), sessions}}));
}

void WSClient::requestUserSearchCode()
{
    sendServerMessage(QStringLiteral("getNewUserSearchCode"), QJsonObject());
}

void WSClient::trySendInvite(const QString &email, int langCode)
{
    // Code 1 selects "RU"; every other value, 0 and negative ones included, gives "EN".
    const QString language = langCode == 1 ? QStringLiteral("RU") : QStringLiteral("EN");
    sendServerMessage(
        QStringLiteral("create_admin_invite"),
        QJsonObject({{QStringLiteral("email"), email}, {QStringLiteral("language"), language}}));
}

void WSClient::saveAccountSettings(const QString &name, const QString &oldPassword,
                                   const QString &newPassword)
{
    // With either password empty this is a change of name only: a lone old or new password is
    // ignored, not reported.
    if (oldPassword.isEmpty() || newPassword.isEmpty()) {
        sendAccountProps(name, QString(), QString(), QString());
        return;
    }
    const QuorvelSettings::OrganisationPolicy &policy = m_settings->policy();
    const bool stretchNew = PasswordStretch::modeOf(policy) != PasswordStretch::Mode::Off;
    // The session's own form proves the old password: its stretch when the
    // session signed in with one. The new one is stretched under the policy,
    // which moves an account that signed in with the password's own form.
    const QString stretchedSession = m_parameters->getStretchLogin();
    // A session not signed in by this run (resumed after a restart) has the
    // login it was signed in with in the settings.
    const QString signInLogin = m_signInLogin.isEmpty() ? m_settings->sessionLogin() : m_signInLogin;
    // The login the session was stretched with comes first, because only it reproduces the form
    // the server knows. The sign-in login matters when the session used the plain form.
    const QString login = stretchedSession.isEmpty() ? signInLogin : stretchedSession;
    if ((!stretchNew && stretchedSession.isEmpty()) || login.isEmpty()) {
        sendAccountProps(name, oldPassword, newPassword, QString());
        return;
    }
    QList<PasswordStretch::Input> inputs;
    const QString server = m_settings->getCurrentServer();
    // The order old, then new is what the result is read by. A stretched session under a stretch
    // policy queues both; a plain session queues only the new password, and a stretched session
    // with the policy off only the old one.
    if (!stretchedSession.isEmpty())
        inputs.append({oldPassword, server, login});
    if (stretchNew)
        inputs.append({newPassword, server, login});
    const quint64 serial = ++m_stretchSerial;
    PasswordStretch::inBackground(
        inputs, PasswordStretch::costOf(policy), this,
        [this, serial, name, oldPassword, newPassword, stretchNew, stretchedSession,
         login](const QStringList &stretched) {
            if (serial != m_stretchSerial)
                return;
            QString oldForm = stretchedSession.isEmpty() ? oldPassword : stretched.value(0);
            // The new form is the last entry: index 1 of two, or index 0 when only the new
            // password was stretched. An empty list asks for index -1, for which value() returns
            // an empty string that the next check catches.
            QString newForm = stretchNew ? stretched.value(stretched.size() - 1) : newPassword;
            if (oldForm.isEmpty() || newForm.isEmpty()) {
                qCWarning(wsClientLogger) << "password change: the stretch failed; password not changed";
                QJsonObject result({{QStringLiteral("command"), QStringLiteral("account_props")},
                                    {QStringLiteral("status"), QStringLiteral("stretch_failed")}});
                // The result lives on this stack frame, so a receiver must read or copy it during
                // delivery and not keep the pointer.
                emit accountSettingsChangeResult(&result);
                return;
            }
            sendAccountProps(name, oldForm, newForm, stretchNew ? login : QString());
            wipe(oldForm);
            wipe(newForm);
        });
}

void WSClient::sendAccountProps(const QString &name, const QString &oldForm, const QString &newForm,
                                const QString &stretchLogin)
{
    QJsonObject json = QJsonObject({{QStringLiteral("name"), name}});
    if (oldForm.isEmpty() || newForm.isEmpty()) {
        // A name-only change drops the hash of an earlier password change, so its answer finds no
        // pending hash to adopt.
        m_pendingPasswordHash1.clear();
        sendServerMessage(QStringLiteral("saveAccountProps"), json);
        return;
    }

    // This hash encrypts the private key, while hash 2 of the same form goes into the frame. Both
    // must come from newForm, or the account would accept a password whose hash 1 cannot open the
    // stored key.
    const QByteArray newHash1 = ZK_Crypt::passwordHash1(newForm);
    const QByteArray privateKey = m_parameters->getPrivateKey();
    // A missing private key and an encryption that yields nothing both end as an empty blob, so
    // the one check below covers both.
    const QByteArray blob = privateKey.isEmpty()
        ? QByteArray()
        : ZK_Crypt::encrypt(privateKey, newHash1, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7);
    if (blob.isEmpty()) {
        // Without the private key the server's copy would be replaced by an
        // empty one: the change is refused here and reported the way the
        // server reports an empty key.
        qCWarning(wsClientLogger) << Q_FUNC_INFO << "no private key in this session; password not changed";
        m_pendingPasswordHash1.clear();
        QJsonObject result({{QStringLiteral("command"), QStringLiteral("account_props")},
                            {QStringLiteral("status"), QStringLiteral("priv_enc_is_empty")}});
        emit accountSettingsChangeResult(&result);
        return;
    }

    // The new hash is only parked here and the session's own hash 1 stays in use, since the server
    // may still refuse the change. It has to be set before the send so that it is there when the
    // answer comes.
    m_pendingPasswordHash1 = newHash1;
    m_pendingStretchLogin = stretchLogin;
    json.insert(QStringLiteral("oldpass"), passwordHashText(oldForm));
    json.insert(QStringLiteral("hash2"), passwordHashText(newForm));
    json.insert(QStringLiteral("priv_enc"), QString::fromLatin1(blob.toBase64()));
    sendServerMessage(QStringLiteral("saveAccountProps"), json);
}

void WSClient::changeBlockPassword(const QString &currentPass, const QString &blockPass)
{
    // The current password in the form the session signed in with.
    const QString login = m_parameters->getStretchLogin();
    // Only the current password takes the session's form; the block password is hashed as typed. A
    // session with an empty stretch login skips the background work and sends at once.
    if (!login.isEmpty()) {
        const quint64 serial = ++m_stretchSerial;
        PasswordStretch::inBackground({{currentPass, m_settings->getCurrentServer(), login}},
                                      PasswordStretch::costOf(m_settings->policy()), this,
                                      [this, serial, blockPass](const QStringList &stretched) {
                                          QString form = stretched.value(0);
                                          if (serial == m_stretchSerial && !form.isEmpty())
                                              sendBlockPassword(form, blockPass);
                                          wipe(form);
                                      });
        return;
    }
    sendBlockPassword(currentPass, blockPass);
}

void WSClient::sendBlockPassword(const QString &currentPass, const QString &blockPass)
{
    sendServerMessage(QStringLiteral("changeBlockPassword"),
                      QJsonObject({{QStringLiteral("hash2"), passwordHashText(currentPass)},
                                   {QStringLiteral("blockPass"), passwordHashText(blockPass)}}));
}

// The object is nested unchanged under "info", so its own keys cannot collide with fields of the
// command.
void WSClient::savePublicInfo(const QJsonObject &info)
{
    sendServerMessage(QStringLiteral("savePublicInfo"), QJsonObject({{QStringLiteral("info"), info}}));
}
