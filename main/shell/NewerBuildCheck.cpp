/*
 * Builds the address of the update info from the server setting, fetches it through an object
 * owned by the caller's `owner` and passes one yes or no to the callback.
 */
#include "NewerBuildCheck.h"

#include "ModuleGeneral.h"
#include "PravikContext.h"
#include "ProgramVersion.h"
#include "UpdateInfoFetch.h"

#include <QUrl>

void NewerBuildCheck::Ask(PravikContext& ctx, QObject* owner, std::function<void(bool offered)> answer)
{
    const QUrl url =
        ModuleGeneral::Update_Info_Url(ctx, ctx.Settings.value(ctx.settingsGroup(), QStringLiteral("Update Server")));
    if (url.isEmpty()) {
        answer(false);
        return;
    }
    auto* fetch = new UpdateInfoFetch(owner);
    // `owner` is also the connection's context, so destroying it drops the lambda; `ctx` is
    // captured by reference and must live as long.
    QObject::connect(fetch, &UpdateInfoFetch::finished, owner,
                     [&ctx, fetch, answer = std::move(answer)](const UpdateInfoFetch::Result& r) {
                         fetch->deleteLater();
                         answer(r.ok && ModuleGeneral::Newer_Build_In(ctx, r.info, r.signature, ProgramVersion::Running()));
                     });
    fetch->start(url);
}
