"""The template's revisions, as released: for each revision of the ADMX (its
revision and minRequiredRevision, and both ADMLs' revision), the names of the
policies it holds. The newest revision must hold exactly the template's
policies: a template whose policies change fails the test until a higher
revision is added here, with the new list, and set in the three files."""

REVISIONS = {
    "1.0": ("ForceExactSynchro_Machine", "ForceExactSynchro_User",
            "ForceExactSynchroPilot_Machine", "ForceExactSynchroPilot_User"),
    "1.1": ("ForceExactSynchro_Machine", "ForceExactSynchro_User",
            "ForceExactSynchroPilot_Machine", "ForceExactSynchroPilot_User",
            "ReferenceFolder_Machine", "ReferenceFolder_User",
            "UserFolder_Machine", "UserFolder_User",
            "PruneKeepList_Machine", "PruneKeepList_User",
            "PruneQuarantineDays_Machine", "PruneQuarantineDays_User",
            "PruneMaxDeletions_Machine", "PruneMaxDeletions_User"),
    "1.2": ("ForceExactSynchro_Machine", "ForceExactSynchro_User",
            "ForceExactSynchroPilot_Machine", "ForceExactSynchroPilot_User",
            "ReferenceFolder_Machine", "ReferenceFolder_User",
            "UserFolder_Machine", "UserFolder_User",
            "PruneKeepList_Machine", "PruneKeepList_User",
            "PruneQuarantineDays_Machine", "PruneQuarantineDays_User",
            "PruneMaxDeletions_Machine", "PruneMaxDeletions_User",
            "SkipUnchanged_Machine", "SkipUnchanged_User"),
}
