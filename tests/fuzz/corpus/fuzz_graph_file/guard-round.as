CustomAction
Name  "Parametrized"
CustomType  0
ParametrizedAction
Action
StandartActionContinuous
SubActions
Count  0
StandartAction
AUID  1014
Type  11
Type  3
Value  0
SubAction  0
SAData
SAGoData
Next
Count  2
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
StandartAction
AUID  1013
Type  26
Type  3
Value  0
SubAction  0
SAData
SALookAroundData
Time  4
Range  1.5708
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
StandartActionContinuous
SubActions
Count  0
StandartAction
AUID  1008
Type  11
Type  3
Value  0
SubAction  0
SAData
SAGoData
Next
Count  2
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
StandartAction
AUID  1007
Type  26
Type  3
Value  0
SubAction  0
SAData
SALookAroundData
Time  4
Range  1.5708
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
StandartActionContinuous
SubActions
Count  0
StandartAction
AUID  1002
Type  11
Type  3
Value  0
SubAction  0
SAData
SAGoData
Next
Count  2
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
StandartAction
AUID  1001
Type  17
Type  3
Value  0
SubAction  0
SAData
SASimpleData
Options  -1
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
EventHandler
EventType  7
ParametrizedAction
Action
ParametrizedAction
Action
StandartAction
AUID  1005
Type  23
Type  4
SubAction  0
ResultReceiver  1004
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionType  4
Preprocessing  1
Type  4
StandartAction
AUID  1004
Type  4
Type  3
Value  0
SubAction  0
SAData
SAFireData
ActionType  30
AimingType  3
BurstType  2
TillDefeated  1
Next
Count  2
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
EventHandler
EventType  8
ParametrizedAction
ActionType  1
Preprocessing  1
Type  3
Value  0
StandartAction
AUID  1006
Type  1
Type  3
Value  0
SubAction  0
SAData
SAEventData
Exception  1
FailedAction  1004
Next
Count  0
ActionType  1
Preprocessing  1
Type  0
StandartAction
AUID  1003
Type  1
Type  3
Value  0
SubAction  0
SAData
SAEventData
Exception  1
Next
Count  0
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
EventHandler
EventType  7
ParametrizedAction
Action
ParametrizedAction
Action
StandartAction
AUID  1011
Type  23
Type  4
SubAction  0
ResultReceiver  1010
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionType  4
Preprocessing  1
Type  4
StandartAction
AUID  1010
Type  4
Type  3
Value  0
SubAction  0
SAData
SAFireData
ActionType  30
AimingType  3
BurstType  2
TillDefeated  1
Next
Count  2
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
EventHandler
EventType  8
ParametrizedAction
ActionType  1
Preprocessing  1
Type  3
Value  0
StandartAction
AUID  1012
Type  1
Type  3
Value  0
SubAction  0
SAData
SAEventData
Exception  1
FailedAction  1010
Next
Count  0
ActionType  1
Preprocessing  1
Type  0
StandartAction
AUID  1009
Type  1
Type  3
Value  0
SubAction  0
SAData
SAEventData
Exception  1
Next
Count  0
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
EventHandler
EventType  7
ParametrizedAction
Action
ParametrizedAction
Action
StandartAction
AUID  1017
Type  23
Type  4
SubAction  0
ResultReceiver  1016
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionType  4
Preprocessing  1
Type  4
StandartAction
AUID  1016
Type  4
Type  3
Value  0
SubAction  0
SAData
SAFireData
ActionType  30
AimingType  3
BurstType  2
TillDefeated  1
Next
Count  2
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
Action
EventHandler
EventType  8
ParametrizedAction
ActionType  1
Preprocessing  1
Type  3
Value  0
StandartAction
AUID  1018
Type  1
Type  3
Value  0
SubAction  0
SAData
SAEventData
Exception  1
FailedAction  1016
Next
Count  0
ActionType  1
Preprocessing  1
Type  0
StandartAction
AUID  1015
Type  1
Type  3
Value  0
SubAction  0
SAData
SAEventData
Exception  1
Next
Count  0
ActionType  3
Preprocessing  1
Type  0
StandartAction
AUID  1019
Type  3
Type  3
Value  0
SubAction  0
Next
Count  1
ActionList
Options  0
Period  1e+06
Time  0
Processing  1
MasterActionType  -1
StartAngle  0 0 0
X  0
Y  0
