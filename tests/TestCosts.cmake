# The entries' usual wall-clock seconds on two busy cores, for ctest's order (see the end of
# tests/CMakeLists.txt): ctest -j starts the entries of highest COST first, the rest in the
# order they are defined. Only the long ones are listed; a name that is no longer an entry
# is passed over. Read after the test programs' own listings of their entries.
foreach(entry
    "RealAirportsScenario.AutoFlyGetsPastWhereFlightsBetweenRealAirportsStuck;45"
    "AutoFlyVariantsScenario.ASnapshotSavedInCruiseIsLoadedAndTheFlightCarriedOnToTheFresnoGate;34"
    "AutoFlyTaxiTrafficScenario.ItStopsBehindTheLeaderAndTheTakeoffWaitsForTheRunway;34"
    "GateToGateSpeech.EveryMessageOfTheFlightIsHeardWholeAndInOrder;33"
    "AutoFlyTaxiScenario.FromTheGateAlongTheGuideToTheClimbOut;30"
    "RealAirportsScenario.LongLandingsLeaveByLightsLaidOnceThatEndClearOfTheRunway;30"
    "Flights/GateToGateHostTest;24"
    "AutoFlyGoAroundScenario.EngagedAbeamTheRunwayAutoFlyGoesAroundAndLandsOnTheSecondApproach;24"
    "AutoFlyPortlandScenario.AutoFlyLandsOnTheClearedRunwayAndLeavesIt;23"
    "AutoFlyTaxiScenario.To16RItHoldsAtEachBarAndCrossesOnceCleared;22"
    "WeatherDeviationScenario.AStormOnALaterLegEndsWithResumeOwnNavigationOnceThrough;19"
    "WaypointSequencingHostTest;19"
    "TaxiPathRealTest;19"
    "AutoFlyVariantsScenario.EngagedOnTheRunwayAtBratislavaItFliesToBudapestAndTaxiesToAParking;18"
    "PluginSymbols.OnlyTheSimulatorGlibcCurlAndOpenAL;18"
    "ApproachLandingScenario.AMissedApproachOnFinalGoesAroundAndTheRebuiltArrivalIsClearedAgain;17"
    "DepartureScenario.EveryMessageIsHeardThroughTheSpeechService;17"
    "RealAirportsScenario.AWholeFlightFromPuertoMonttToBalmacedaStopsAtItsParking;17"
    "AutoFlyVariantsScenario.TwoRandomFlightsChainedFromARegionFileEachStopAtAPaineFieldParking;16"
    "RealAirportsScenario.FromARealStandThePlanIsClearedAndTheLightsLeadToTheRunwayCleared;16"
    "RealAirportsScenario.AWholeFlightToPlattsburghWhichHasNoStandEndsClearOfTheRunway;15"
    "RealAirportsScenario.AWholeFlightToCanungraWhosePaintedLinesAreHoldBarsEndsClearOfTheRunway;15"
    "RealAirportsScenario.AWholeFlightToBlockIslandLeavesItsNarrowRunwayByTheFirstExitGuide;15"
    "RealAirportsScenario.LongOnLosAngeles24RTheExitLightsStopShortOf24LAndGroundClearsItAcross;15"
    "FrequencyDeadEndsScenario.TheStartUpIsAnsweredWhereDeliveryToldThePilotToCallAgain;15"
    "SpeechTest;14"
    "OffScriptScenario.IfrCancelledInTheAirIsVisualToTheEndWithTowerAndGround;13"
    "WeatherDeviationScenario.PastTheWeatherWaypointTheCenterSaysResumeOwnNavigation;13"
    "RouteGeneratorTest;13"
    "OffScriptScenario.FresnoWithoutAStarFlownOffTheScript;13"
    "RebuiltArrivalScenario.AMaydayFiftyMilesOutLandsStraightInOnTheRunwayEndItFaces;13"
    "PlatformHeaders.LinuxOnlyHeadersStandBehindAPlatformTest;13"
    "AutoFlyVariantsScenario.AnAirStartOnTheApproachToSchipholLandsBelowSeaLevelAndTaxiesToAStand;12"
    "ArrivalDescentScenario.TheApproachClearanceComesWhereANormalDescentMakesTheGlidePath;12"
    "RandomDraws.EveryDrawGoesThroughTheOneGenerator;12"
    "ApproachLandingScenario.OffTheScriptNearTheRunwayTheTowerClearsOnlyAFinalThatCanBeFlown;12"
    "AirwayGraphTest;11"
    "AutoFlyVariantsScenario.APlanFiledInTheAirOnTheApproachToSchipholIsFlownToAStand;11"
    "ArrivalDescentScenario.AnAircraftThatStaysAtCruiseAfterReadingBackADescentIsToldToDescend;11"
    "MissingFrequenciesHostTest;11"
    "GateToGateScenario.SeattleToAFresnoGateThroughEveryPhaseInVr;11"
    "XpsimProgram.PluginExportsOnlyTheEntryPointsAndLeavesTheSimulatorUndefined;10"
    "OtherAirportsScenario.OffProvidence05ToItsFarSideTheWayToTheGateCrossesItWithAClearance;10"
    "DepartureScenario.ASlowSpeechServiceKeepsTheTransmissionsInOrder;10"
    "RealAirportsScenario.AtNewportTheLightsBeginWhereThePushedBackAircraftReachesItsRoute;9")
  list(GET entry 0 name)
  list(GET entry 1 seconds)
  set_tests_properties("${name}" PROPERTIES COST ${seconds})
endforeach()
